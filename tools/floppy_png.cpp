// Build-time generator of the menu's disk light picture:
//
//   osk_floppy_png OUTPUT
//     writes a 128 x 128 PNG with a 4-entry palette (2 bits a pixel): a
//     floppy disk with a blue body, a white shutter with a blue notch at the
//     top and a white label crossed by two black bars; entry 0, around the
//     disk, is transparent.
#include <png.h>

#include <cstdio>
#include <cstdint>

constexpr int SIZE = 128;
enum Ink : uint8_t { CLEAR = 0, BLUE = 1, WHITE = 2, BLACK = 3 };

static uint8_t picture[SIZE][SIZE];

static void fill(int x0, int y0, int x1, int y1, Ink ink)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            picture[y][x] = ink;
}

// The body with rounded corners, except the top-right one, which is cut
// off as on a real disk.
static void draw_body()
{
    constexpr int left = 8, top = 8, right = 120, bottom = 120, radius = 8, cut = 14;
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++) {
            int cx = x < left + radius ? left + radius : x >= right - radius ? right - radius - 1 : x;
            int cy = y < top + radius ? top + radius : y >= bottom - radius ? bottom - radius - 1 : y;
            bool round_corner = !(x >= right - cut && y < top + cut);
            int dx = x - cx, dy = y - cy;
            if (round_corner && dx * dx + dy * dy > radius * radius)
                continue;
            if (x - (right - cut) > y - top)
                continue;
            picture[y][x] = BLUE;
        }
}

static void draw()
{
    draw_body();
    fill(34, 8, 90, 46, WHITE);  // the shutter
    fill(70, 14, 82, 40, BLUE);  // its notch
    fill(22, 62, 106, 116, WHITE); // the label
    fill(32, 76, 96, 82, BLACK);
    fill(32, 94, 96, 100, BLACK);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: osk_floppy_png OUTPUT\n");
        return 2;
    }
    draw();
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "osk_floppy_png: cannot write %s\n", argv[1]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "osk_floppy_png: cannot write %s\n", argv[1]);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SIZE, SIZE, 2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{0, 0, 0}, {0x25, 0x5a, 0xdc}, {0xff, 0xff, 0xff}, {0, 0, 0}};
    png_set_PLTE(png, info, palette, 4);
    png_byte alpha[1] = {0};
    png_set_tRNS(png, info, alpha, 1, nullptr);
    png_write_info(png, info);
    png_set_packing(png);
    for (int y = 0; y < SIZE; y++)
        png_write_row(png, picture[y]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 ? 0 : 1;
}
