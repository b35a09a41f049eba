// The write that replaces a file whole: what other users may have left
// beside the file stays untouched, the file stays what it was (its mode,
// owner, ACL and other names, written in place where a new file could not
// be made the same), a file that its user may not write is refused as a
// direct write would be, and so is anything but a regular file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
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
