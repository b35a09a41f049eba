#pragma once
#include "core/amiga.h"

using HleFakeDispatch = int (*)(Machine& m);
// The handler the stand-in dispatcher calls; tests set and reset it.
extern HleFakeDispatch hle_fake_dispatch;
