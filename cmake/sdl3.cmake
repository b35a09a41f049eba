# SDL3 for the host: the system's when it has one, else the copy that
# scripts/setup-sdl3 builds into the per-user cache. Gives the imported
# target SDL3::SDL3 and sets OSK_HAVE_SDL3. Programs linking it get the
# cache's lib directory in their build-tree RUNPATH (CMake adds the
# directories of linked libraries outside the system ones), so they run
# from the build tree without LD_LIBRARY_PATH.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(osk_user_cache "$ENV{XDG_CACHE_HOME}")
else()
  set(osk_user_cache "$ENV{HOME}/.cache")
endif()
set(OSK_SDL3_PREFIX "${osk_user_cache}/oskavelle/sdl3-3.2.10" CACHE PATH
    "Where scripts/setup-sdl3 installs SDL3 when the system has none")

# PATHS are searched after the system locations, so a system SDL3 wins.
find_package(SDL3 3.2 CONFIG QUIET PATHS "${OSK_SDL3_PREFIX}")
if(SDL3_FOUND)
  set(OSK_HAVE_SDL3 ON)
  message(STATUS "SDL3 ${SDL3_VERSION}: ${SDL3_DIR}")
else()
  set(OSK_HAVE_SDL3 OFF)
  message(STATUS "SDL3 not found (scripts/setup installs it); the host is not built")
endif()
