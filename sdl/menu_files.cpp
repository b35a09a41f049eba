// The menu's files: every document, style sheet, picture and font comes
// from the program's own asset tables, the game's first.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "sdl/menu_state.h"

static const SdlAsset* asset_in(const SdlAsset* table, const char* name, size_t length)
{
    for (const SdlAsset* a = table; a->name; a++)
        if (std::strlen(a->name) == length && std::memcmp(a->name, name, length) == 0)
            return a;
    return nullptr;
}

const SdlAsset* menu_asset(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    size_t length = std::strlen(base);
    const SdlAsset* a = asset_in(sdl_menu_game, base, length);
    return a ? a : asset_in(sdl_menu_shared, base, length);
}

ui::FileHandle SdlMenuFiles::Open(const std::string& path)
{
    const SdlAsset* a = menu_asset(path.c_str());
    if (!a)
        return 0;
    return reinterpret_cast<ui::FileHandle>(new MenuAssetHandle{a->data, a->size, 0});
}

void SdlMenuFiles::Close(ui::FileHandle file)
{
    delete reinterpret_cast<MenuAssetHandle*>(file);
}

size_t SdlMenuFiles::Read(void* buffer, size_t size, ui::FileHandle file)
{
    auto* h = reinterpret_cast<MenuAssetHandle*>(file);
    uint64_t count = h->size - h->position;
    if (size < count)
        count = size;
    std::memcpy(buffer, h->data + h->position, count);
    h->position += count;
    return count;
}

bool SdlMenuFiles::Seek(ui::FileHandle file, long offset, int origin)
{
    auto* h = reinterpret_cast<MenuAssetHandle*>(file);
    int64_t base;
    if (origin == SEEK_SET)
        base = 0;
    else if (origin == SEEK_CUR)
        base = static_cast<int64_t>(h->position);
    else if (origin == SEEK_END)
        base = static_cast<int64_t>(h->size);
    else
        return false;
    if (offset < INT32_MIN || offset > INT32_MAX)
        return false;
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(h->size))
        return false;
    h->position = static_cast<uint64_t>(target);
    return true;
}

size_t SdlMenuFiles::Tell(ui::FileHandle file)
{
    return reinterpret_cast<MenuAssetHandle*>(file)->position;
}

bool menu_png_pixels(const char* path, std::vector<uint8_t>& pixels, ui::Vector2i& dimensions)
{
    const SdlAsset* a = menu_asset(path);
    if (!a) {
        std::fprintf(stderr, "menu: no image %s\n", path);
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgba;
    if (png_image_begin_read_from_memory(&image, a->data, a->size)) {
        image.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
    }
    if (PNG_IMAGE_FAILED(image)) {
        std::fprintf(stderr, "menu: cannot load %s: %s\n", path, image.message);
        png_image_free(&image);
        return false;
    }
    int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    SDL_Surface* surface = SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4);
    if (!surface || surface->pitch != width * 4 || !SDL_PremultiplySurfaceAlpha(surface, false)) {
        std::fprintf(stderr, "menu: cannot load %s: %s\n", path, SDL_GetError());
        SDL_DestroySurface(surface);
        return false;
    }
    SDL_DestroySurface(surface);
    pixels = std::move(rgba);
    dimensions = {width, height};
    return true;
}

ui::TextureHandle MenuRender::LoadTexture(ui::Vector2i& dimensions, const std::string& source)
{
    std::vector<uint8_t> pixels;
    ui::Vector2i size;
    if (!menu_png_pixels(source.c_str(), pixels, size))
        return 0;
    dimensions = size;
    return GenerateTexture(pixels.data(), size);
}
