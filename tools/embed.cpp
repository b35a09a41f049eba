// Build-time generator: turns a binary file into a C++ header that holds it
// as a byte array.
//
//   osk_embed array NAME OUTPUT INPUT
//     writes OUTPUT with `inline constexpr unsigned char NAME[] = {...};`
//     and `inline constexpr unsigned NAME_size = ...;`
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static bool read_file(const char* path, std::vector<unsigned char>& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

static void write_bytes(FILE* f, const std::vector<unsigned char>& bytes)
{
    for (size_t i = 0; i < bytes.size(); i++)
        std::fprintf(f, "%s0x%02x,", i % 16 ? " " : "\n    ", bytes[i]);
    std::fputc('\n', f);
}

static int embed_array(const char* name, const char* output, const char* input)
{
    std::vector<unsigned char> bytes;
    if (!read_file(input, bytes)) {
        std::fprintf(stderr, "osk_embed: cannot read %s\n", input);
        return 1;
    }
    FILE* f = std::fopen(output, "w");
    if (!f) {
        std::fprintf(stderr, "osk_embed: cannot write %s\n", output);
        return 1;
    }
    std::fprintf(f, "// Generated from %s; do not edit.\n#pragma once\n\n", input);
    std::fprintf(f, "inline constexpr unsigned char %s[] = {", name);
    size_t size = bytes.size();
    if (bytes.empty())
        bytes.push_back(0); // an array cannot be empty; the size says 0
    write_bytes(f, bytes);
    std::fprintf(f, "};\ninline constexpr unsigned %s_size = %zu;\n", name, size);
    return std::fclose(f) == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "array") == 0)
        return embed_array(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: osk_embed array NAME OUTPUT INPUT\n");
    return 2;
}
