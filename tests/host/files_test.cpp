// The write that replaces a file whole: what other users may have left
// beside the file stays untouched, the file stays what it was (its mode,
// owner, ACL and other names, written in place where a new file could not
// be made the same), a file that its user may not write is refused as a
// direct write would be, and so is anything but a regular file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "sdl/files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

// The change of owner that the write asks of the file system, counted, and
// answered with fchown_answer where that is set, as a file system without
// owners (a FUSE one without chown, say) answers it. It also notes whether
// anyone but the writer could read the file it is asked of.
static int fchown_calls = 0;
static int fchown_answer = 0;
static bool fchown_of_open_file = false;

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept
{
    fchown_calls++;
    struct stat info;
    if (fstat(fd, &info) == 0 && (info.st_mode & 077))
        fchown_of_open_file = true;
    if (fchown_answer) {
        errno = fchown_answer;
        return -1;
    }
    static auto real = (int (*)(int, uid_t, gid_t))dlsym(RTLD_NEXT, "fchown");
    return real(fd, owner, group);
}

// The rename, answered with rename_answer where that is set, as the system
// answers one over a file that is mounted on its own name.
static int rename_answer = 0;

extern "C" int rename(const char* from, const char* to) noexcept
{
    if (rename_answer) {
        errno = rename_answer;
        return -1;
    }
    static auto real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}

// A disk or a quota that has no file or no room left, as the write meets
// it: the create of a new file that no name held (the write's temporary
// file) answered with create_answer, writes to the file so created with
// fill_answer, and a reservation of room with reserve_answer where it
// reaches past the room the file holds already, once half of it is taken
// for real, as ext4 keeps what it took before it ran out; with
// reserve_refusal, every reservation answers that, as a file system or a
// sandbox that reserves no room or a disk that fails. Writes to any other
// file reach no further than place_limit bytes into it where place_answer
// is set, and are answered with that there, as a file-size limit or a
// failing disk answers them. The last file so created and each reservation
// are noted. An unnamed file (O_TMPFILE) is answered with tmpfile_answer
// where that is set, as a file system that makes none answers it; with
// tmpfile_unmasked, it has the mode asked for, umask or not, as a kernel
// before Linux 6.0 gives it on a file system without ACLs.
static int create_answer = 0;
static int tmpfile_answer = 0;
static bool tmpfile_unmasked = false;
static int fill_answer = 0;
static int place_answer = 0;
static off_t place_limit = 0;
static int reserve_answer = 0;
static int reserve_refusal = 0;
static int created_fd = -1;
static std::string created_path;
struct Reservation {
    int mode;
    off_t offset, length;
};
static std::vector<Reservation> reservations;

extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (create_answer && (flags & O_EXCL)) {
        errno = create_answer;
        return -1;
    }
    if (tmpfile_answer && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = tmpfile_answer;
        return -1;
    }
    static auto real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    int fd = real(path, flags, mode);
    if (fd >= 0 && tmpfile_unmasked && (flags & O_TMPFILE) == O_TMPFILE)
        fchmod(fd, mode);
    if (fd >= 0 && (flags & O_EXCL)) {
        created_fd = fd;
        created_path = path;
    } else if (fd >= 0 && fd == created_fd)
        created_fd = -1; // the created file's number, now another file's
    return fd;
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size)
{
    if (fill_answer && fd == created_fd) {
        errno = fill_answer;
        return -1;
    }
    static auto real = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (place_answer && fd != created_fd) {
        off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= place_limit) {
            errno = place_answer;
            return -1;
        }
        size = std::min(size, (size_t)(place_limit - at));
    }
    return real(fd, bytes, size);
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length)
{
    static auto real = (int (*)(int, int, off_t, off_t))dlsym(RTLD_NEXT, "fallocate");
    reservations.push_back({mode, offset, length});
    if (reserve_refusal) {
        errno = reserve_refusal;
        return -1;
    }
    if (reserve_answer) {
        struct stat info;
        if (fstat(fd, &info) != 0)
            return -1;
        if (offset + length <= info.st_blocks * 512)
            return 0;
        if (real(fd, mode, offset, length / 2) != 0)
            return -1;
        errno = reserve_answer;
        return -1;
    }
    return real(fd, mode, offset, length);
}

// The link that names an unnamed file, answered with link_answer where that
// is set, as a system without /proc or a security module that refuses links
// answers it; with taken_meanwhile, made
// once another file has taken the name, as another process could make one
// there, whose inode is noted in taken_inode.
static int link_answer = 0;
static bool taken_meanwhile = false;
static ino_t taken_inode = 0;

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to,
                      int flags) noexcept
{
    if (link_answer) {
        errno = link_answer;
        return -1;
    }
    if (taken_meanwhile) {
        int fd = openat(to_folder, to, O_WRONLY | O_CREAT, 0600);
        struct stat info;
        if (fd < 0 || fstat(fd, &info) != 0)
            return -1;
        taken_inode = info.st_ino;
        close(fd);
    }
    static auto real = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    return real(from_folder, from, to_folder, to, flags);
}

// The stat of the folder mounted_folder, where that is set, answering
// another device than its files', as the folder of a file mounted on its own
// name from another file system answers it, and as an overlay's folder
// answers where its files' layers lie on other file systems. The statx of
// a file in it shows the root of a mount where files_mounted is set, as a
// file mounted on its own name shows it, and otherwise none, as an
// overlay's file shows.
static std::string mounted_folder;
static bool files_mounted = false;

extern "C" int stat(const char* path, struct stat* info) noexcept
{
    static auto real = (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "stat");
    int result = real(path, info);
    if (result == 0 && !mounted_folder.empty() && mounted_folder == path)
        info->st_dev = ~info->st_dev;
    return result;
}

extern "C" int statx(int folder, const char* path, int flags, unsigned int mask,
                     struct statx* info) noexcept
{
    static auto real = (int (*)(int, const char*, int, unsigned int, struct statx*))dlsym(
        RTLD_NEXT, "statx");
    int result = real(folder, path, flags, mask, info);
    if (result == 0 && files_mounted && !mounted_folder.empty()
        && std::string(path).rfind(mounted_folder + "/", 0) == 0)
        info->stx_attributes |= STATX_ATTR_MOUNT_ROOT;
    return result;
}

// The inode flags as the write meets them: a setting answered with
// set_flags_answer and every reading with get_flags_answer where these are
// set, as a file system answers flags that this user may not give and a
// FUSE server a request it does not know; a reading of the write's new
// file with own_flag added, as ext4 marks a file that holds its bytes
// inline itself.
static int set_flags_answer = 0;
static int get_flags_answer = 0;
static int own_flag = 0;

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    int answer = request == FS_IOC_SETFLAGS   ? set_flags_answer
                 : request == FS_IOC_GETFLAGS ? get_flags_answer
                                              : 0;
    if (answer) {
        errno = answer;
        return -1;
    }
    static auto real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    int result = real(fd, request, argument);
    if (result == 0 && request == FS_IOC_GETFLAGS && fd == created_fd)
        *static_cast<int*>(argument) |= own_flag;
    return result;
}

namespace {

void put(const std::string& path, const std::string& text)
{
    write_file(path, std::span((const uint8_t*)text.data(), text.size()));
}

mode_t mode_of(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

struct stat stat_of(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

int write_text(const std::string& path, const std::string& text)
{
    return sdl_file_write(path.c_str(), text.data(), text.size());
}

} // namespace

// Whatever waits at the name a fixed temporary file would take (a link to a
// file of someone else's, an earlier run's leftover, a folder) is left as it
// was; the new bytes reach only the file, and nothing else stays behind.
TEST(FileWrite, LeavesWhatLiesBesideTheFileAlone)
{
    enum Planted { LINK, LEFTOVER, FOLDER };
    for (Planted planted : {LINK, LEFTOVER, FOLDER}) {
        TempDir dir;
        std::string path = dir.at("save.adf");
        std::string victim = dir.at("victim");
        put(victim, "victim's");
        put(path, "old");
        std::string tmp = path + ".tmp";
        if (planted == LINK)
            std::filesystem::create_symlink(victim, tmp);
        else if (planted == LEFTOVER)
            put(tmp, "leftover");
        else
            std::filesystem::create_directory(tmp);
        ASSERT_EQ(write_text(path, "new"), 0) << planted;
        EXPECT_EQ(read_text(path), "new") << planted;
        EXPECT_FALSE(std::filesystem::is_symlink(path)) << planted;
        EXPECT_EQ(read_text(victim), "victim's") << planted;
        if (planted == LINK) {
            EXPECT_TRUE(std::filesystem::is_symlink(tmp));
        } else if (planted == LEFTOVER) {
            EXPECT_EQ(read_text(tmp), "leftover");
        }
        EXPECT_EQ(names_in(dir.path),
                  (std::vector<std::string>{"save.adf", "save.adf.tmp", "victim"}))
            << planted;
    }
}

// A file that only its owner may read stays so; a new file takes the mode
// that the umask gives new files.
TEST(FileWrite, KeepsTheModeOfTheFileItReplaces)
{
    TempDir dir;
    for (mode_t mode : {0600, 0640, 0604, 0755}) {
        std::string path = dir.at("kept");
        put(path, "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_EQ(write_text(path, "new"), 0);
        EXPECT_EQ(mode_of(path), mode) << std::oct << mode;
        EXPECT_EQ(read_text(path), "new");
    }
    mode_t mask = umask(027);
    std::string fresh = dir.at("fresh");
    EXPECT_EQ(write_text(fresh, "new"), 0);
    umask(mask);
    EXPECT_EQ(mode_of(fresh), 0640u);

    // Through a link, the mode of the file it points to.
    std::string target = dir.at("target");
    put(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    std::filesystem::create_symlink("target", dir.at("link"));
    ASSERT_EQ(write_text(dir.at("link"), "new"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.at("link")));
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(read_text(target), "new");

    // Set-user and set-group bits, which a write by anyone but root clears.
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    EXPECT_TRUE(run_unprivileged([&] {
        for (mode_t mode : {04755, 02775}) {
            std::string path = dir.at("program");
            put(path, "old");
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            ino_t before = stat_of(path).st_ino;
            ASSERT_EQ(write_text(path, "new"), 0);
            EXPECT_EQ(mode_of(path), mode) << std::oct << mode;
            EXPECT_NE(stat_of(path).st_ino, before) << "replaced whole";
        }
    }));
}

// A file that its user has made read-only, itself or behind a link, is
// refused with the reason a direct write gets, although the folder would
// let a new file take its name: the same file stays, byte for byte, and
// nothing is left beside it.
TEST(FileWrite, RefusesAFileItsUserMayNotWrite)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    bool passed = run_unprivileged([&] {
        struct Case {
            const char* name; // given to the write
            mode_t mode;      // of the file behind it
            bool linked;      // the name is a link to "kept", the file
        };
        for (Case c : {Case{"save.adf", 0444, false}, Case{"settings.ini", 0400, false},
                       Case{"state.sav", 0444, true}}) {
            std::string path = dir.at(c.name), file = c.linked ? dir.at("kept") : path;
            if (c.linked)
                std::filesystem::create_symlink("kept", path);
            put(file, "kept");
            ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
            std::vector<std::string> names = names_in(dir.path);
            struct stat before = stat_of(file);
            errno = 0;
            EXPECT_EQ(write_text(path, "new"), -1) << c.name;
            EXPECT_STREQ(std::strerror(errno), "Permission denied") << c.name;
            EXPECT_EQ(stat_of(file).st_ino, before.st_ino) << c.name;
            EXPECT_EQ(read_text(file), "kept") << c.name;
            EXPECT_EQ(mode_of(file), c.mode) << c.name;
            EXPECT_EQ(names_in(dir.path), names) << c.name;
            if (c.linked) {
                EXPECT_TRUE(std::filesystem::is_symlink(path));
            }
        }
    });
    EXPECT_TRUE(passed) << "the unprivileged checks (above)";
}

// A file that this user may write, though its mode says read-only (root
// passes by that), is replaced whole by a new file: whoever holds the old
// one open still reads the old bytes. It keeps its mode, and its owner and
// group where this user may give them.
TEST(FileWrite, ReplacesAWritableFileWholeAndKeepsItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may write a read-only file and give files away";
    TempDir dir;
    std::string path = dir.at("save.adf");
    put(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chown(path.c_str(), UNPRIVILEGED_USER, UNPRIVILEGED_USER), 0);
    struct stat before = stat_of(path);
    int held = open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(write_text(path, "new"), 0) << std::strerror(errno);
    EXPECT_EQ(read_text(path), "new");
    char old[4] = {};
    EXPECT_EQ(pread(held, old, 3, 0), 3);
    close(held);
    EXPECT_STREQ(old, "old");
    struct stat after = stat_of(path);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_EQ(after.st_uid, UNPRIVILEGED_USER);
    EXPECT_EQ(after.st_gid, (gid_t)UNPRIVILEGED_USER);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"save.adf"});
}

namespace {

// An ACL as the file system keeps it in its extended attribute: a version
// word, then a tag, a permission and an id for each entry, little-endian.
enum AclTag : uint16_t { USER_OBJ = 0x01, USER = 0x02, GROUP_OBJ = 0x04, MASK = 0x10, OTHER = 0x20 };
struct AclEntry {
    AclTag tag;
    uint16_t perm;
    uint32_t id = 0xFFFFFFFF; // for USER: the user; none for the others
};

std::string acl_bytes(std::initializer_list<AclEntry> entries)
{
    std::string bytes;
    auto le = [&](uint32_t value, int size) {
        for (int i = 0; i < size; i++)
            bytes += (char)(value >> (8 * i));
    };
    le(2, 4);
    for (const AclEntry& entry : entries) {
        le(entry.tag, 2);
        le(entry.perm, 2);
        le(entry.id, 4);
    }
    return bytes;
}

// user::rw- user:nobody:rw- group::--- mask::rw- other::---
const std::string nobody_may_write = acl_bytes({{USER_OBJ, 6},
                                                {USER, 6, UNPRIVILEGED_USER},
                                                {GROUP_OBJ, 0},
                                                {MASK, 6},
                                                {OTHER, 0}});

// The access ACL of the file at path, or "" where it has none.
std::string acl_of(const std::string& path)
{
    std::string acl(1024, '\0');
    ssize_t length = lgetxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size());
    acl.resize(length > 0 ? (size_t)length : 0);
    return acl;
}

// False, with the test skipped, where the file system keeps no ACLs.
bool set_acl(const std::string& path, const char* name, const std::string& acl)
{
    if (setxattr(path.c_str(), name, acl.data(), acl.size(), 0) == 0)
        return true;
    EXPECT_EQ(errno, ENOTSUP) << std::strerror(errno);
    return false;
}

// What makes a file the file it is, apart from its bytes.
struct Identity {
    ino_t inode;
    uid_t owner;
    gid_t group;
    mode_t mode;
    nlink_t links;
    std::string acl;
};

Identity identity_of(const std::string& path)
{
    struct stat info = stat_of(path);
    return {info.st_ino, info.st_uid, info.st_gid, info.st_mode & 07777, info.st_nlink,
            acl_of(path)};
}

void expect_same_file(const Identity& before, const std::string& path, const std::string& label)
{
    Identity after = identity_of(path);
    EXPECT_EQ(after.inode, before.inode) << label;
    EXPECT_EQ(after.owner, before.owner) << label;
    EXPECT_EQ(after.group, before.group) << label;
    EXPECT_EQ(after.mode, before.mode) << label << std::oct << " " << after.mode;
    EXPECT_EQ(after.links, before.links) << label;
    EXPECT_EQ(after.acl, before.acl) << label;
}

} // namespace

// Anything but a regular file at the name, or at the end of its link, is
// refused with a reason before anything is made beside it, and stays the
// node it was. A pipe is never opened: a reader is held on it, so that a
// writer would not wait, and nothing reaches the reader.
TEST(FileWrite, RefusesWhatIsNotARegularFile)
{
    enum Kind { PIPE, DEVICE, LINKED_PIPE, LINKED_DEVICE, FOLDER };
    std::vector<Kind> kinds{PIPE, LINKED_PIPE, FOLDER};
    // Only root may make a device node, and only with the right to: the
    // null device's numbers, in the scratch folder.
    {
        TempDir probe;
        if (mknod(probe.at("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
            kinds.insert(kinds.end(), {DEVICE, LINKED_DEVICE});
    }
    for (Kind kind : kinds) {
        TempDir dir;
        bool linked = kind == LINKED_PIPE || kind == LINKED_DEVICE;
        std::string path = dir.at("state.sav"), node = linked ? dir.at("node") : path;
        if (linked)
            std::filesystem::create_symlink("node", path);
        if (kind == PIPE || kind == LINKED_PIPE)
            ASSERT_EQ(mkfifo(node.c_str(), 0666), 0);
        else if (kind == FOLDER)
            ASSERT_EQ(mkdir(node.c_str(), 0777), 0);
        else
            ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
        int reader = S_ISFIFO(stat_of(node).st_mode) ? open(node.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        struct stat before;
        ASSERT_EQ(lstat(node.c_str(), &before), 0);
        std::vector<std::string> names = names_in(dir.path);
        errno = 0;
        EXPECT_EQ(write_text(path, "new"), -1) << kind;
        EXPECT_STREQ(sdl_file_reason(errno), kind == FOLDER ? "Is a directory" : "not a regular file")
            << kind;
        struct stat after;
        ASSERT_EQ(lstat(node.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << kind;
        EXPECT_EQ(after.st_mode, before.st_mode) << kind;
        EXPECT_EQ(after.st_rdev, before.st_rdev) << kind;
        EXPECT_EQ(names_in(dir.path), names) << kind;
        if (linked) {
            EXPECT_TRUE(std::filesystem::is_symlink(path)) << kind;
        }
        if (reader >= 0) {
            char byte;
            EXPECT_LE(read(reader, &byte, 1), 0) << kind;
            close(reader);
        }
    }
}

// Where the file system has no change of owner, the user's own file is
// still replaced whole, with no change of owner asked for; another's file,
// which root could otherwise give back to its owner, is written in place
// and stays theirs.
TEST(FileWrite, AFileSystemWithoutOwnersStillTakesTheWrite)
{
    for (int answer : {ENOSYS, EOPNOTSUPP}) {
        TempDir dir;
        std::string own = dir.at("settings.ini"), theirs = dir.at("save.adf");
        put(own, "old bytes");
        put(theirs, "old bytes");
        bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(chown(theirs.c_str(), UNPRIVILEGED_USER, UNPRIVILEGED_USER), 0);
        }
        Identity own_before = identity_of(own), theirs_before = identity_of(theirs);
        fchown_answer = answer;
        fchown_calls = 0;
        fchown_of_open_file = false;
        int own_result = write_text(own, "new");
        int own_calls = fchown_calls;
        int theirs_result = root ? write_text(theirs, "new") : 0;
        fchown_answer = 0;
        EXPECT_EQ(own_result, 0) << answer << " " << std::strerror(errno);
        EXPECT_EQ(own_calls, 0) << answer;
        EXPECT_NE(identity_of(own).inode, own_before.inode) << answer;
        EXPECT_EQ(read_text(own), "new") << answer;
        if (!root)
            continue;
        EXPECT_EQ(theirs_result, 0) << answer << " " << std::strerror(errno);
        EXPECT_FALSE(fchown_of_open_file) << "a successor that others could read";
        expect_same_file(theirs_before, theirs, "theirs");
        EXPECT_EQ(read_text(theirs), "new") << answer;
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"save.adf", "settings.ini"}));
    }
}

// A file that cannot be renamed over, as a file mounted on its own name
// cannot, is written in place.
TEST(FileWrite, AFileThatCannotBeRenamedOverIsWrittenInPlace)
{
    TempDir dir;
    std::string path = dir.at("save.adf");
    put(path, "old bytes");
    Identity before = identity_of(path);
    rename_answer = EBUSY;
    int result = write_text(path, "new");
    rename_answer = 0;
    EXPECT_EQ(result, 0) << std::strerror(errno);
    expect_same_file(before, path, "mounted");
    EXPECT_EQ(read_text(path), "new");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"save.adf"});
}

// Where a new file could not be what the old one was, the old one is
// written in place: it keeps its owner, group, mode, ACL and other names,
// and its old bytes beyond the new ones are cut off.
TEST(FileWrite, WritesInPlaceWhereANewFileWouldDiffer)
{
    struct Case {
        const char* name;
        bool unprivileged; // written by the unprivileged user, as root made it
    };
    bool root = geteuid() == 0;
    std::string left_out;
    for (Case c : {Case{"second name", false}, Case{"group writer", true},
                   Case{"folder not writable", true}, Case{"ACL writer", true}}) {
        std::string label = c.name;
        if (c.unprivileged && !root) {
            left_out += " " + label + ": only root can make files of other owners;";
            continue;
        }
        TempDir dir;
        std::string folder = dir.at("pref"), path = folder + "/save.adf";
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        put(path, "old bytes");
        if (label == "second name") {
            ASSERT_EQ(link(path.c_str(), (folder + "/copy.adf").c_str()), 0);
        } else if (label == "group writer") {
            // An owner who is not in the group, who could not open a file of
            // the writer's own with this mode.
            ASSERT_EQ(chown(path.c_str(), 1234, UNPRIVILEGED_USER), 0);
            ASSERT_EQ(chmod(path.c_str(), 0660), 0);
        } else if (label == "folder not writable") {
            ASSERT_EQ(chown(path.c_str(), UNPRIVILEGED_USER, UNPRIVILEGED_USER), 0);
            ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        } else {
            ASSERT_EQ(chmod(path.c_str(), 0600), 0);
            if (!set_acl(path, "system.posix_acl_access", nobody_may_write)) {
                left_out += " " + label + ": the file system keeps no ACLs;";
                continue;
            }
        }
        std::vector<std::string> names = names_in(folder);
        Identity before = identity_of(path);
        if (c.unprivileged) {
            EXPECT_TRUE(run_unprivileged([&] {
                EXPECT_EQ(write_text(path, "new"), 0) << label << " " << std::strerror(errno);
            })) << label;
        } else {
            EXPECT_EQ(write_text(path, "new"), 0) << label << " " << std::strerror(errno);
        }
        EXPECT_EQ(read_text(path), "new") << label;
        expect_same_file(before, path, label);
        EXPECT_EQ(names_in(folder), names) << label;
        if (label == "second name") {
            EXPECT_EQ(read_text(folder + "/copy.adf"), "new");
        }
    }
    if (!left_out.empty())
        GTEST_SKIP() << "left out:" << left_out;
}

// A file replaced whole keeps the access ACL it had, and gets none where it
// had none, though its folder gives new files one.
TEST(FileWrite, AReplacedFileKeepsItsAccessAcl)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    std::string with = dir.at("with"), without = dir.at("without");
    put(with, "old");
    put(without, "old");
    ASSERT_EQ(chmod(with.c_str(), 0600), 0);
    if (!set_acl(with, "system.posix_acl_access", nobody_may_write))
        GTEST_SKIP() << "the file system here keeps no ACLs";
    ASSERT_TRUE(set_acl(dir.path, "system.posix_acl_default", nobody_may_write));
    for (const std::string& path : {with, without}) {
        Identity before = identity_of(path);
        ASSERT_EQ(write_text(path, "new"), 0) << path << " " << std::strerror(errno);
        Identity after = identity_of(path);
        EXPECT_NE(after.inode, before.inode) << path;
        EXPECT_EQ(after.acl, before.acl) << path;
        EXPECT_EQ(after.mode, before.mode) << path;
        EXPECT_EQ(read_text(path), "new");
    }
    if (geteuid() == 0) {
        // The user the ACL names may still write the file.
        EXPECT_TRUE(run_unprivileged([&] { EXPECT_EQ(write_text(with, "again"), 0); }));
        EXPECT_EQ(read_text(with), "again");
    }
}

namespace {

// size bytes that differ from those of another seed at every offset.
std::string bytes_of(size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = (char)(seed + i % 7);
    return bytes;
}

} // namespace

// Where the disk or the quota has no file or no room for a new file, or a
// file is written in place anyway, the room its bytes need is reserved
// before the first of them is written: a refusal leaves the old file
// exactly as it was and nothing beside it, and a write that needs no new
// room (the same save disk again) still succeeds in place. A refusal gives
// back what part of that room the disk took before it ran out, and so does
// a write in place that fails after its reservation, the new bytes kept up
// to where it failed. A file system or a sandbox that reserves no room is
// written as a direct write would be, and so is a file mounted on its own
// name from another file system, whose folder's want of room is not its;
// an overlay's file from a layer on another file system than the overlay
// is not mounted on its name, though its device is not its folder's.
TEST(FileWrite, AFullDiskOrQuotaCostsNoByteOfTheOldFile)
{
    // LIMIT and WRITE: the file, of a second name, has room enough, and
    // its own writes stop at its old size or fail from the first byte.
    enum Meets { CREATE, FILL, SECOND_NAME, NEW_FILE, LIMIT, WRITE };
    // The file's device: its folder's; or another, the file mounted on its
    // name, or an overlay's file from a layer elsewhere.
    enum Device { FOLDERS, MOUNTED, OVERLAID };
    struct Case {
        const char* name;
        int answer;        // ENOSPC or EDQUOT: the disk or the quota is full
        Meets meets;       // where the write meets it first
        size_t old_size;   // of the file at the name; none for NEW_FILE
        size_t new_size;   // of the bytes written
        int refusal;       // to every reservation; 0: the disk's own answer
        bool written;      // in place; otherwise refused with the answer
        Device device = FOLDERS;
    };
    const size_t disk = 901120;
    const Case cases[] = {
        {"no file for the temporary, the save disk again", ENOSPC, CREATE, disk, disk, 0, true},
        {"no file for the temporary, a longer file", ENOSPC, CREATE, 1000, 20000, 0, false},
        {"no file in the quota, no room reserved", EDQUOT, CREATE, disk, disk, EOPNOTSUPP, false},
        {"no file for the temporary, a FUSE server that reserves none", ENOSPC, CREATE, 1000,
         20000, EINVAL, false},
        {"no room for the temporary's bytes, the save disk again", EDQUOT, FILL, disk, disk, 0,
         true},
        {"no room for the temporary's bytes, a longer file", ENOSPC, FILL, 1000, 20000, 0, false},
        {"no file for the temporary, a mounted file that reserves none", ENOSPC, CREATE, 1000,
         20000, EOPNOTSUPP, true, MOUNTED},
        {"no room for the temporary's bytes, a mounted file that reserves none", ENOSPC, FILL,
         1000, 20000, EOPNOTSUPP, true, MOUNTED},
        {"no file for the temporary, an overlay's file that reserves none", ENOSPC, CREATE, 1000,
         20000, EOPNOTSUPP, false, OVERLAID},
        {"a second name, a longer file", ENOSPC, SECOND_NAME, 1000, 20000, 0, false},
        {"a second name, the save disk again", EDQUOT, SECOND_NAME, disk, disk, 0, true},
        {"a second name, no room reserved", ENOSPC, SECOND_NAME, 1000, 20000, EOPNOTSUPP, true},
        {"a second name, a sandbox without fallocate", ENOSPC, SECOND_NAME, 1000, 20000, ENOSYS,
         true},
        {"a second name, a failing disk", EIO, SECOND_NAME, 1000, 20000, EIO, false},
        {"a second name, a file-size limit at its old size", EFBIG, LIMIT, 102400, disk, 0, false},
        {"a second name, a disk that fails the writes", EIO, WRITE, 1000, 20000, 0, false},
        {"a new file", ENOSPC, NEW_FILE, 0, 1000, 0, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = dir.at("save.adf"), copy = dir.at("copy.adf");
        std::string old_bytes = bytes_of(c.old_size, 'a'), new_bytes = bytes_of(c.new_size, 'A');
        struct stat before {};
        if (c.meets != NEW_FILE) {
            put(path, old_bytes);
            // Long ago, so that any change of the file's times shows.
            const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            before = stat_of(path);
        }
        bool writes_fail = c.meets == LIMIT || c.meets == WRITE;
        if (c.meets == SECOND_NAME || writes_fail) {
            ASSERT_EQ(link(path.c_str(), copy.c_str()), 0);
        }
        std::vector<std::string> names = names_in(dir.path);
        reserve_answer = writes_fail ? 0 : c.answer;
        reserve_refusal = c.refusal;
        create_answer = c.meets == CREATE || c.meets == NEW_FILE ? c.answer : 0;
        fill_answer = c.meets == FILL ? c.answer : 0;
        place_answer = writes_fail ? c.answer : 0;
        place_limit = c.meets == LIMIT ? (off_t)c.old_size : 0;
        mounted_folder = c.device != FOLDERS ? dir.path : "";
        files_mounted = c.device == MOUNTED;
        rename_answer = c.device == MOUNTED ? EBUSY : 0;
        reservations.clear();
        errno = 0;
        int result = write_text(path, new_bytes);
        int error = errno;
        create_answer = fill_answer = reserve_answer = reserve_refusal = place_answer = 0;
        rename_answer = 0;
        mounted_folder.clear();
        files_mounted = false;
        std::vector<Reservation> reserved = reservations;
        std::string bytes = c.written           ? new_bytes
                            : c.meets == LIMIT ? new_bytes.substr(0, c.old_size)
                                               : old_bytes;
        if (c.written) {
            EXPECT_EQ(result, 0) << c.name << ": " << std::strerror(error);
            EXPECT_TRUE(read_text(path) == new_bytes) << c.name;
            EXPECT_EQ(stat_of(path).st_ino, before.st_ino) << c.name << ": written in place";
            Reservation none{-1, -1, -1}, last = reserved.empty() ? none : reserved.back();
            EXPECT_EQ(last.mode, FALLOC_FL_KEEP_SIZE) << c.name << ": the room reserved";
            EXPECT_EQ(last.offset, 0) << c.name;
            EXPECT_EQ(last.length, (off_t)c.new_size) << c.name;
        } else {
            EXPECT_EQ(result, -1) << c.name;
            EXPECT_STREQ(std::strerror(error), std::strerror(c.answer)) << c.name;
            if (c.meets == NEW_FILE) {
                EXPECT_FALSE(file_exists(path)) << c.name;
            } else {
                struct stat after = stat_of(path);
                EXPECT_TRUE(read_text(path) == bytes) << c.name << ": the bytes";
                EXPECT_EQ((size_t)after.st_size, c.old_size) << c.name;
                EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
                EXPECT_EQ(after.st_blocks, before.st_blocks) << c.name << ": the room given back";
                // A refusal that took no room leaves no trace at all.
                if (c.refusal) {
                    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.name << ": touched";
                }
            }
        }
        if (c.meets == SECOND_NAME || writes_fail) {
            EXPECT_TRUE(read_text(copy) == bytes) << c.name;
        }
        EXPECT_EQ(names_in(dir.path), names) << c.name << ": nothing left beside the file";
    }
}

// A file whose name is as long as the folder allows, or nearly, is
// created and replaced whole like any other; a name of two-byte UTF-8
// characters gives its temporary file's name only whole characters.
TEST(FileWrite, TheLongestNamesAreWrittenLikeAnyOther)
{
    TempDir dir;
    if (pathconf(dir.path.c_str(), _PC_NAME_MAX) < 255)
        GTEST_SKIP() << "the file system here takes no names of 255 bytes";
    std::string two_byte;
    for (int i = 0; i < 127; i++)
        two_byte += "\xC3\xA9"; // é
    for (const std::string& name :
         {std::string(246, 's') + ".adf", std::string(251, 's') + ".sav", "s" + two_byte}) {
        std::string label = std::to_string(name.size()) + " bytes", path = dir.at(name);
        for (bool existing : {false, true}) {
            ino_t before = existing ? stat_of(path).st_ino : 0;
            created_path.clear();
            ASSERT_EQ(write_text(path, existing ? "newer" : "new"), 0)
                << label << " " << existing << ": " << std::strerror(errno);
            EXPECT_EQ(read_text(path), existing ? "newer" : "new") << label;
            EXPECT_EQ(names_in(dir.path), std::vector<std::string>{name}) << label;
            if (existing) {
                EXPECT_NE(stat_of(path).st_ino, before) << label << ": replaced whole";
            }
            // The temporary's name: the start of the file's, cut between
            // characters, a dot and eight random characters.
            ASSERT_EQ(created_path.rfind(dir.path + "/", 0), 0u) << label << ": " << created_path;
            std::string temporary = created_path.substr(dir.path.size() + 1);
            ASSERT_LE(temporary.size(), 255u) << label;
            ASSERT_GT(temporary.size(), 9u) << label;
            size_t kept = temporary.size() - 9;
            EXPECT_EQ(temporary[kept], '.') << label;
            EXPECT_EQ(name.substr(0, kept), temporary.substr(0, kept)) << label;
            EXPECT_NE((unsigned char)name[kept] & 0xC0, 0x80) << label << ": a character cut";
        }
        std::filesystem::remove(path);
    }
}

namespace {

// The inode flags of the file or folder at path, or -1 where they cannot be
// read.
int inode_flags(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    int flags = 0;
    bool read = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0)
        close(fd);
    return read ? flags : -1;
}

bool set_inode_flags(const std::string& path, int flags)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    bool set = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        close(fd);
    return set;
}

// A scratch folder whose file system takes the inode flag flag from this
// user, tried on a file in it: the test folder may be on a file system
// without flags (tmpfs, an overlay), so the build folder is tried too. None
// where neither takes it.
std::unique_ptr<TempDir> dir_taking(int flag)
{
    for (const std::string& base : {::testing::TempDir(), std::filesystem::current_path().string()}) {
        auto dir = std::make_unique<TempDir>(base);
        std::string probe = dir->at("probe");
        put(probe, "probe");
        int flags = inode_flags(probe);
        bool taken = flags >= 0 && set_inode_flags(probe, flags | flag)
                     && (inode_flags(probe) & flag);
        // An append-only or immutable probe could not be removed.
        if (taken && set_inode_flags(probe, flags))
            return dir;
    }
    return nullptr;
}

} // namespace

// A file marked no-dump keeps the mark when it is replaced whole, and one
// without it does not take it from its folder; where the successor cannot
// be given the mark, the file is written in place and keeps it. Flags that
// the file system sets itself make no difference, and neither does a file
// system that answers a reading of flags with a request it does not know.
TEST(FileWrite, AReplacedFileKeepsItsInodeFlags)
{
    std::unique_ptr<TempDir> dir = dir_taking(FS_NODUMP_FL);
    if (!dir)
        GTEST_SKIP() << "neither the test folder nor the build folder keeps a no-dump flag";
    enum Marked { MARKED_FILE, MARKED_FOLDER, UNMARKED }; // no-dump, or mark below
    struct Case {
        const char* name;
        Marked marked;
        int mark;            // the file's mark, where not no-dump
        int set_answer;      // to a setting of flags; 0 for none
        int get_answer;      // to a reading of flags; 0 for none
        int own;             // flag of the file system's own on the new file
        bool replaced;       // whole; otherwise written in place
    };
    for (Case c : {Case{"marked", MARKED_FILE, 0, 0, 0, 0, true},
                   Case{"marked, the mark refused", MARKED_FILE, 0, EPERM, 0, 0, false},
                   Case{"unmarked, in a marked folder", MARKED_FOLDER, 0, 0, 0, 0, true},
                   Case{"marked, the new file's bytes inline", MARKED_FILE, 0, 0, 0,
                        FS_INLINE_DATA_FL, true},
                   Case{"flags unknown to the file system", UNMARKED, 0, 0, EINVAL, 0, true},
                   // A flag that chattr sets, beyond those that every file system
                   // lets a user change.
                   Case{"marked for direct access", MARKED_FILE, FS_DAX_FL, 0, 0, 0, true}}) {
        std::string folder = dir->at(c.name), path = folder + "/save.adf";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        put(path, "old");
        int flags = inode_flags(path);
        ASSERT_GE(flags, 0) << c.name;
        if (c.marked == MARKED_FILE) {
            flags |= c.mark ? c.mark : FS_NODUMP_FL;
            if (c.mark && (!set_inode_flags(path, flags) || inode_flags(path) != flags)) {
                std::printf("skipped \"%s\": the file system keeps no such mark\n", c.name);
                continue;
            }
            ASSERT_TRUE(set_inode_flags(path, flags)) << c.name;
        } else if (c.marked == MARKED_FOLDER) {
            ASSERT_TRUE(set_inode_flags(folder, inode_flags(folder) | FS_NODUMP_FL)) << c.name;
        }
        ino_t before = stat_of(path).st_ino;
        set_flags_answer = c.set_answer;
        get_flags_answer = c.get_answer;
        own_flag = c.own;
        int result = write_text(path, "new");
        set_flags_answer = get_flags_answer = own_flag = 0;
        EXPECT_EQ(result, 0) << c.name << ": " << std::strerror(errno);
        EXPECT_EQ(read_text(path), "new") << c.name;
        EXPECT_EQ(inode_flags(path), flags) << c.name;
        EXPECT_EQ(stat_of(path).st_ino != before, c.replaced) << c.name;
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"save.adf"}) << c.name;
    }
}

// A folder that keeps every name made in it (append-only) refuses the
// rename over its files and the removal of a new file beside them, which
// would stay there, one more at every write: a file in it is written in
// place. One that stands nowhere yet gets its bytes before its name, with
// the mode that the umask gives new files, so that a write that fails (a
// full disk, a file-size limit) leaves no file at its name that could never
// go again and would stop the next start. A file system without unnamed
// files, a system without /proc and a link refused where the file is not
// have it made at its own name, as a direct write makes it, and a file that
// takes the name meanwhile is written in place. A kernel that leaves the
// umask out for an unnamed file does not give it another mode. A folder that its user may write and search but not read is
// known to keep its names all the same. Nothing else is left in the folder.
TEST(FileWrite, AnAppendOnlyFolderHasItsFilesWrittenInPlace)
{
    std::unique_ptr<TempDir> dir = dir_taking(FS_APPEND_FL);
    if (!dir)
        GTEST_SKIP() << "neither the test folder nor the build folder takes chattr +a from this user";
    enum Meets {
        NOTHING,
        FULL_DISK,
        SIZE_LIMIT,
        NO_UNNAMED_FILES,
        NO_PROC,
        LINK_REFUSED,
        NO_ROOM_FOR_THE_NAME,
        TAKEN_MEANWHILE,
        UNMASKED,
    };
    struct Case {
        const char* name;
        bool standing; // a file stands at the name before the write
        Meets meets;
        int answer;              // the write's failure; 0 where it succeeds
        bool unreadable = false; // to the unprivileged user, whose folder it is (mode 0300)
    };
    const Case cases[] = {
        {"a file in it", true, NOTHING, 0},
        {"a file in it, the folder not readable by its user", true, NOTHING, 0, true},
        {"a new file", false, NOTHING, 0},
        {"a new file, the folder not readable by its user", false, NOTHING, 0, true},
        {"a new file on a full disk", false, FULL_DISK, ENOSPC},
        {"a new file past a file-size limit", false, SIZE_LIMIT, EFBIG},
        {"a new file, a file system without unnamed files", false, NO_UNNAMED_FILES, 0},
        {"a new file, no /proc", false, NO_PROC, 0},
        {"a new file, its link refused", false, LINK_REFUSED, 0},
        {"a new file, no room for its name", false, NO_ROOM_FOR_THE_NAME, ENOSPC},
        {"a new file, a kernel that leaves out the umask", false, UNMASKED, 0},
        {"a new file, another file at its name meanwhile", false, TAKEN_MEANWHILE, 0},
    };
    // The unprivileged user reaches the folders in it.
    ASSERT_EQ(chmod(dir->path.c_str(), 0755), 0);
    for (const Case& c : cases) {
        if (c.unreadable && geteuid() != 0) {
            std::printf("skipped \"%s\": only root can give the folder away\n", c.name);
            continue;
        }
        std::string folder = dir->at(std::to_string(&c - cases)), path = folder + "/save.adf";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        if (c.standing)
            put(path, "old bytes");
        ino_t before = c.standing ? stat_of(path).st_ino : 0;
        int flags = inode_flags(folder);
        // The owner and the mode before the flag, which keeps them as they are.
        if (c.unreadable) {
            ASSERT_EQ(chown(folder.c_str(), UNPRIVILEGED_USER, UNPRIVILEGED_USER), 0);
            ASSERT_EQ(chmod(folder.c_str(), 0300), 0);
            if (c.standing) {
                ASSERT_EQ(chown(path.c_str(), UNPRIVILEGED_USER, UNPRIVILEGED_USER), 0);
            }
        }
        ASSERT_TRUE(set_inode_flags(folder, flags | FS_APPEND_FL)) << c.name;
        reserve_answer = c.meets == FULL_DISK ? ENOSPC : 0;
        place_answer = c.meets == SIZE_LIMIT ? EFBIG : 0;
        place_limit = 2; // "ne" of "new"
        tmpfile_answer = c.meets == NO_UNNAMED_FILES ? EOPNOTSUPP : 0;
        link_answer = c.meets == NO_PROC                ? ENOENT
                      : c.meets == LINK_REFUSED         ? EACCES
                      : c.meets == NO_ROOM_FOR_THE_NAME ? ENOSPC
                                                        : 0;
        tmpfile_unmasked = c.meets == UNMASKED;
        taken_meanwhile = c.meets == TAKEN_MEANWHILE;
        taken_inode = 0;
        mode_t mask = umask(027);
        int result = 0, error = 0;
        if (c.unreadable) {
            EXPECT_TRUE(run_unprivileged([&] {
                EXPECT_EQ(write_text(path, "new"), 0) << c.name << ": " << std::strerror(errno);
            })) << c.name;
        } else {
            result = write_text(path, "new");
            error = errno;
        }
        umask(mask);
        reserve_answer = place_answer = tmpfile_answer = link_answer = 0;
        taken_meanwhile = tmpfile_unmasked = false;
        std::vector<std::string> names = names_in(folder);
        // Taken off at once, so that the folder can be removed again.
        EXPECT_TRUE(set_inode_flags(folder, flags)) << c.name;
        if (c.answer) {
            EXPECT_EQ(result, -1) << c.name;
            EXPECT_STREQ(std::strerror(error), std::strerror(c.answer)) << c.name;
            EXPECT_EQ(names, std::vector<std::string>{}) << c.name << ": left at its name";
            continue;
        }
        EXPECT_EQ(result, 0) << c.name << ": " << std::strerror(error);
        EXPECT_EQ(read_text(path), "new") << c.name;
        EXPECT_EQ(names, std::vector<std::string>{"save.adf"}) << c.name;
        if (c.standing || c.meets == TAKEN_MEANWHILE) {
            EXPECT_EQ(stat_of(path).st_ino, c.standing ? before : taken_inode)
                << c.name << ": written in place";
        } else {
            EXPECT_EQ(mode_of(path), 0640u) << c.name;
        }
    }
}
