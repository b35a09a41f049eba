// Disk roles on the host: offers of image files, the role buffers, the
// machine's slots and drives, save-disk import and write-back.
#include "sdl/disks.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "core/hooks/game.h"
#include "sdl/escape.h"
#include "sdl/files.h"
#include "sdl/image.h"
#include "sdl/settings.h"

SdlRole sdl_roles[MAX_ROLES];

// The last write of a writable role's file failed; its message is not
// repeated while the retries keep failing.
static bool flush_failing[MAX_ROLES];

static uint32_t role_count()
{
    return game_def.disk_count < MAX_ROLES ? game_def.disk_count : MAX_ROLES;
}

static const char* kind_text(int32_t kind)
{
    return kind == DUMP_KIND_VERIFIED ? "verified" : kind == DUMP_KIND_KNOWN ? "known" : "unknown";
}

static const char* label_of(uint32_t role)
{
    return game_def.disk_table[role].label;
}

// The settings key that remembers a read-only role's path.
static void remember_key(char* key, size_t size, uint32_t role)
{
    std::snprintf(key, size, "disk.%s", game_def.disk_table[role].id);
}

// What follows the last separator of a path.
static const char* display_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

static void report_text(ReportFn report, int error, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

static void report_text(ReportFn report, int error, const char* format, ...)
{
    char text[1536];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (report)
        report(error, text);
}

static void clear_role(SdlRole& role)
{
    std::free(role.data);
    role = SdlRole{};
}

int sdl_disks_init(const char* pref)
{
    int drive_count = (int)game_def.drive_count;
    if (drive_count < 1 || drive_count > 4) {
        std::fprintf(stderr, "game_def.drive_count %d is not 1-%d\n", drive_count, 4);
        return -1;
    }
    for (int d = drive_count; d < 4; d++) {
        if (game_def.drives[d] >= 0) {
            std::fprintf(stderr, "game_def.drives%s[%d] is beyond drive_count %d\n", "", d,
                         drive_count);
            return -1;
        }
        if (game_def.drives_optional && game_def.drives_optional[d] >= 0) {
            std::fprintf(stderr, "game_def.drives%s[%d] is beyond drive_count %d\n",
                         "_optional", d, drive_count);
            return -1;
        }
    }
    for (uint32_t r = 0; r < role_count(); r++) {
        if (!game_def.disk_table[r].writable)
            continue;
        SdlRole& role = sdl_roles[r];
        if (!role.data)
            role.data = static_cast<uint8_t*>(std::malloc(ADF_SIZE));
        if (!role.data) {
            std::fprintf(stderr, "out of memory\n");
            return -1;
        }
        role.kind = DUMP_KIND_NONE;
        role.name[0] = 0;
        role.set = nullptr;
        flush_failing[r] = false;
        int length = std::snprintf(role.path, sizeof role.path, "%s%s.adf", pref,
                                   game_def.disk_table[r].id);
        if (length < 0 || (size_t)length >= sizeof role.path) {
            role.path[0] = 0;
            std::fprintf(stderr, "%s%s.adf: path too long\n", sdl_escaped(pref).c_str(),
                         game_def.disk_table[r].id);
            return -1;
        }
        struct stat info;
        if (stat(role.path, &info) != 0 && errno == ENOENT) {
            std::memset(role.data, 0, ADF_SIZE);
            continue;
        }
        uint8_t* bytes;
        size_t size;
        if (sdl_file_read(role.path, ADF_SIZE, &bytes, &size) != 0) {
            if (errno == EFBIG)
                std::fprintf(stderr, "%s: not an 880 KB double-density ADF\n",
                             sdl_escaped(role.path).c_str());
            else
                std::fprintf(stderr, "cannot read %s\n", sdl_escaped(role.path).c_str());
            return -1;
        }
        if (size != ADF_SIZE) {
            std::free(bytes);
            std::fprintf(stderr, "%s: not an 880 KB double-density ADF\n",
                         sdl_escaped(role.path).c_str());
            return -1;
        }
        std::memcpy(role.data, bytes, ADF_SIZE);
        std::free(bytes);
    }
    return 0;
}

// The path of an offered file as an absolute path: anything that does not
// begin at a root or a drive letter is taken from the current directory.
// False when the result would not fit a role's path.
static bool join_path(const char* path, std::string& joined)
{
    bool absolute = path[0] == '/' || path[0] == '\\'
                    || (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':');
    joined.clear();
    if (!absolute) {
        char directory[DISK_PATH * 4];
        if (getcwd(directory, sizeof directory)) {
            joined = directory;
            if (!joined.empty() && joined.back() != '/' && joined.back() != '\\')
                joined += '/';
        } else if (errno == ERANGE) {
            return false;
        }
    }
    joined += path;
    return joined.size() < DISK_PATH - 1;
}

// Takes role i out because the new image belongs to another set: out of the
// drives and the machine, and forgotten in the settings.
static void take_out(Machine& m, uint32_t i, const char* new_name, int* replaced,
                     ReportFn report)
{
    SdlRole& role = sdl_roles[i];
    report_text(report, 0, "%.200s: %s taken out, it does not go with %.200s", role.name,
                label_of(i), new_name);
    if (replaced)
        *replaced |= role.attached;
    char key[80];
    remember_key(key, sizeof key, i);
    const char* remembered = sdl_settings_get(key);
    if (remembered && remembered[0] && sdl_settings_set(key, ""))
        sdl_settings_save();
    if (role.attached) {
        for (int d = 0; d < 4; d++)
            if (m.drive_role[d] == (int8_t)i)
                amiga_insert(m, d, -1);
        amiga_attach(m, i, nullptr, 0);
    }
    clear_role(role);
}

// The other role whose set differs from set, or -1.
static int other_set(uint32_t r, const char* set)
{
    for (uint32_t i = 0; i < role_count(); i++)
        if (i != r && sdl_roles[i].set && std::strcmp(sdl_roles[i].set, set) != 0)
            return (int)i;
    return -1;
}

// Decides the role of one image and takes it there; true when accepted.
// The image's data is kept by the role or freed.
static bool offer_image(ExpandedImage& image, const char* joined, int mode, Machine* m,
                        int* replaced, ReportFn report)
{
    if (!image.data) {
        report_text(report, 1, "%.255s: %s", image.name, image.message);
        return false;
    }
    ImageIdentity identity;
    sdl_image_identify(image.data, identity);
    if (identity.role < 0 || (uint32_t)identity.role >= role_count()) {
        report_text(report, 1, "%.255s: %s", image.name, identity.message);
        std::free(image.data);
        image.data = nullptr;
        return false;
    }
    uint32_t r = (uint32_t)identity.role;
    SdlRole& role = sdl_roles[r];
    if (!m) {
        bool refused = false;
        int other = identity.set ? other_set(r, identity.set) : -1;
        if (mode == OFFER_REMEMBERED && role.data) {
            refused = true;
        } else if (other >= 0) {
            report_text(report, mode == OFFER_GIVEN,
                        "%.200s: %s, it does not go with %s, %.200s", image.name,
                        mode == OFFER_GIVEN ? "refused" : "not used", label_of((uint32_t)other),
                        sdl_roles[other].name);
            refused = true;
        } else if (role.data && role.kind >= identity.kind) {
            report_text(report, 0, "%.255s: ignored, %s already has a %s dump", image.name,
                        label_of(r), kind_text(role.kind));
            refused = true;
        }
        if (refused) {
            std::free(image.data);
            image.data = nullptr;
            return false;
        }
    } else {
        if (identity.set)
            for (int i = other_set(r, identity.set); i >= 0; i = other_set(r, identity.set))
                take_out(*m, (uint32_t)i, image.name, replaced, report);
        // The machine is pointed at the new bytes before the old are freed.
        if (role.attached) {
            amiga_attach(*m, r, image.data, 0);
            if (replaced)
                *replaced = 1;
        }
    }
    std::free(role.data);
    role.data = image.data;
    image.data = nullptr;
    role.kind = identity.kind;
    role.set = identity.set;
    std::snprintf(role.path, sizeof role.path, "%.1023s", joined);
    std::snprintf(role.name, sizeof role.name, "%.255s",
                  identity.name ? identity.name : image.name);
    report_text(report, 0, "%.255s: %s, %s dump", image.name, label_of(r),
                kind_text(role.kind));
    return true;
}

static int disks_offer(const char* path, int mode, Machine* m, int* replaced, ReportFn report)
{
    std::string joined;
    if (!join_path(path, joined)) {
        report_text(report, 1, "%.200s: path too long", path);
        return 0;
    }
    const char* name = display_name(joined.c_str());
    uint8_t* bytes;
    size_t size;
    if (sdl_file_read(joined.c_str(), SDL_FILE_LIMIT, &bytes, &size) != 0) {
        if (errno == EFBIG)
            report_text(report, 1, "%s: larger than %u MiB, not a disk file", joined.c_str(),
                        (unsigned)(SDL_FILE_LIMIT >> 20));
        else
            report_text(report, 1, "cannot read %s", joined.c_str());
        return 0;
    }
    ExpandedImage images[IMAGE_MAX];
    char error[128];
    int count = sdl_image_expand(name, bytes, size, images, error, sizeof error);
    if (count < 0) {
        report_text(report, 1, "%s: %s", name, error);
        return 0;
    }
    int accepted = 0;
    for (int i = 0; i < count && i < IMAGE_MAX; i++)
        if (offer_image(images[i], joined.c_str(), mode, m, replaced, report))
            accepted++;
    return accepted;
}

int sdl_disks_offer(const char* path, int mode, ReportFn report)
{
    return disks_offer(path, mode, nullptr, nullptr, report);
}

int sdl_disks_open(Machine& m, const char* path, int* replaced, ReportFn report)
{
    return disks_offer(path, OFFER_OPENED, &m, replaced, report);
}

void sdl_disks_offer_remembered(ReportFn report)
{
    // A file that holds several disks is read once even when several roles
    // remember it.
    std::string offered[MAX_ROLES];
    int offered_count = 0;
    for (uint32_t r = 0; r < role_count(); r++) {
        if (game_def.disk_table[r].writable || sdl_roles[r].data)
            continue;
        char key[80];
        remember_key(key, sizeof key, r);
        const char* value = sdl_settings_get(key);
        if (!value || !value[0])
            continue;
        std::string path = value;
        bool seen = false;
        for (int i = 0; i < offered_count; i++)
            seen = seen || offered[i] == path;
        if (seen)
            continue;
        offered[offered_count++] = path;
        disks_offer(path.c_str(), OFFER_REMEMBERED, nullptr, nullptr, report);
    }
}

int sdl_disks_import(int role_no, const char* path, ReportFn report)
{
    if (role_no < 0 || (uint32_t)role_no >= role_count()
        || !game_def.disk_table[role_no].writable || !sdl_roles[role_no].data)
        return -1;
    SdlRole& role = sdl_roles[role_no];
    const char* name = display_name(path);
    uint8_t* bytes;
    size_t size;
    if (sdl_file_read(path, ADF_SIZE, &bytes, &size) != 0) {
        if (errno == EFBIG)
            report_text(report, 1, "%.255s: not an 880 KB double-density ADF", name);
        else
            report_text(report, 1, "cannot read %.1000s", path);
        return -1;
    }
    if (size != ADF_SIZE) {
        std::free(bytes);
        report_text(report, 1, "%.255s: not an 880 KB double-density ADF", name);
        return -1;
    }
    // A rejected dump is no more a save disk than it is a game disk.
    const KnownDump* row = sdl_image_known_dump(bytes);
    if (row && row->status == DUMP_REJECTED) {
        std::free(bytes);
        report_text(report, 1, "%.255s: %s", name, row->name);
        return -1;
    }
    ImageIdentity identity;
    sdl_image_identify(bytes, identity);
    if (identity.role >= 0 && (uint32_t)identity.role < role_count()) {
        std::free(bytes);
        report_text(report, 1, "%.255s: refused, it is %s", name, label_of(identity.role));
        return -1;
    }
    if (sdl_file_write(role.path, bytes, ADF_SIZE) != 0) {
        std::free(bytes);
        report_text(report, 1, "cannot write %.1000s", role.path);
        return -1;
    }
    flush_failing[role_no] = false;
    std::memcpy(role.data, bytes, ADF_SIZE);
    std::free(bytes);
    report_text(report, 0, "%.255s: copied into %s (%.800s)", name, label_of(role_no),
                role.path);
    return 0;
}

int sdl_disks_ready()
{
    for (int32_t role : game_def.drives)
        if (role >= 0 && ((uint32_t)role >= role_count() || !sdl_roles[role].data))
            return 0;
    return 1;
}

const int32_t* sdl_disks_boot_drives()
{
    const int32_t* optional = game_def.drives_optional;
    if (!optional)
        return game_def.drives;
    for (int d = 0; d < 4; d++)
        if (optional[d] >= 0
            && ((uint32_t)optional[d] >= role_count() || !sdl_roles[optional[d]].data))
            return game_def.drives;
    return optional;
}

void sdl_disks_missing(char* text, size_t size)
{
    if (size == 0)
        return;
    text[0] = 0;
    size_t length = 0;
    for (uint32_t r = 0; r < role_count(); r++) {
        bool named = false;
        for (int32_t role : game_def.drives)
            named = named || role == (int32_t)r;
        if (!named || sdl_roles[r].data)
            continue;
        if (length + 1 >= size)
            break;
        int n = std::snprintf(text + length, size - length, "%s%s", length ? ", " : "",
                              label_of(r));
        length = n < 0 ? length : std::min(size - 1, length + (size_t)n);
    }
}

void sdl_disks_attach(Machine& m, LogFn log)
{
    for (uint32_t r = 0; r < role_count(); r++) {
        SdlRole& role = sdl_roles[r];
        if (!role.data || role.attached)
            continue;
        const GameDisk& disk = game_def.disk_table[r];
        amiga_attach(m, r, role.data, disk.writable ? 1 : 0);
        role.attached = 1;
        if (!disk.writable && role.kind == DUMP_KIND_IDENTIFIED && log) {
            char line[320];
            std::snprintf(line, sizeof line,
                          "Unknown dump of %s: running anyway; some hacks may stay inactive",
                          disk.label);
            log(line);
        }
    }
}

static void disks_report_drive(Machine& m, int drive, LogFn log)
{
    if (!log)
        return;
    int role = m.drive_role[drive];
    char line[320];
    std::snprintf(line, sizeof line, "DF%d: %.255s", drive,
                  role >= 0 && (uint32_t)role < role_count() ? label_of((uint32_t)role)
                                                             : "empty");
    log(line);
}

void sdl_disks_insert(Machine& m, int drive, int role, LogFn log)
{
    int drive_count = (int)game_def.drive_count;
    if (!m.booted || drive < 0 || drive >= drive_count || drive >= 4 || role < -1
        || role >= (int)role_count())
        return;
    if (role == -1) {
        if (m.drive_role[drive] != -1) {
            amiga_insert(m, drive, -1);
            disks_report_drive(m, drive, log);
        }
        return;
    }
    if (!m.images[role].data || m.drive_role[drive] == role)
        return;
    // The role moves here from the drive that holds it, which takes this
    // drive's disk in exchange.
    for (int d = 0; d < drive_count && d < 4; d++) {
        if (d != drive && m.drive_role[d] == role) {
            amiga_insert(m, d, m.drive_role[drive]);
            disks_report_drive(m, d, log);
            break;
        }
    }
    amiga_insert(m, drive, role);
    disks_report_drive(m, drive, log);
}

void sdl_disks_remember()
{
    int changed = 0;
    for (uint32_t r = 0; r < role_count(); r++) {
        if (game_def.disk_table[r].writable || !sdl_roles[r].data)
            continue;
        char key[80];
        remember_key(key, sizeof key, r);
        changed |= sdl_settings_set(key, sdl_roles[r].path);
    }
    if (changed)
        sdl_settings_save();
}

// Writes every changed writable disk; the number that could not be
// written. A failure is said when it begins, and at the last flush again;
// when it begins, note (if any) gets a line for the user as well.
static int flush_disks(Machine& m, bool last, LogFn note)
{
    int failed = 0;
    for (uint32_t r = 0; r < role_count(); r++) {
        DiskImage& slot = m.images[r];
        if (!slot.writable || !slot.dirty)
            continue;
        const char* path = sdl_roles[r].path;
        // The mark stays until a write succeeds, so a failed write is tried
        // again at the next flush.
        if (path[0] && sdl_file_write(path, slot.writable, ADF_SIZE) == 0) {
            slot.dirty = 0;
            flush_failing[r] = false;
            continue;
        }
        int error = path[0] ? errno : ENOENT;
        if (!flush_failing[r] || last)
            std::fprintf(stderr, "cannot write %s\n", sdl_escaped(path).c_str());
        if (!flush_failing[r] && note) {
            char line[DISK_PATH];
            std::snprintf(line, sizeof line, "%s not written: %s", label_of(r), sdl_file_reason(error));
            note(line);
        }
        flush_failing[r] = true;
        failed++;
    }
    return failed;
}

void sdl_flush_disks(Machine& m, LogFn note)
{
    flush_disks(m, false, note);
}

int sdl_flush_disks_at_exit(Machine& m)
{
    return flush_disks(m, true, nullptr) ? -1 : 0;
}
