// dos's name space: the volume in each drive, the DosList of devices,
// volumes and assigns, path resolution, FileLocks and the drive handlers'
// one packet. Everything is read-only; every disk question goes to the
// OFS/FFS reader on the image in a drive.
//
// The tables live in HleState and so come back from state files: every
// count and drive number taken from them is range-checked before it
// indexes anything, and their names are read within their fields.
#include <cstring>
#include <string_view>

#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/dos.h"
#include "core/os/ofs.h"
#include "core/os/structs.h"

constexpr uint32_t DOS_NODE_SIZE = 76; // a 44-byte DosList and room for its name
constexpr uint32_t DOL_NEXT = 0;       // dol_Next: BPTR of the next node
constexpr uint32_t DOL_TYPE = 4;       // dol_Type: DLT_DEVICE, DLT_DIRECTORY or DLT_VOLUME
constexpr uint32_t DOL_LOCK = 12;      // dol_Lock: an assign's directory lock
constexpr uint32_t DOL_NAME = 40;      // dol_Name: BPTR of the BCPL name
constexpr uint32_t DOS_NODE_TEXT = 44; // where the node keeps its BCPL name
constexpr uint32_t DOS_NODE_NAME_MAX = DOS_NODE_SIZE - DOS_NODE_TEXT - 1;
constexpr uint32_t DOS_PART_MAX = 31;  // characters of a device part or a path component

constexpr uint32_t PACKET_PORT = 4;   // dp_Port: reply port, then the handler's port
constexpr uint32_t PACKET_TYPE = 8;   // dp_Type
constexpr uint32_t PACKET_RES1 = 12;  // dp_Res1
constexpr uint32_t PACKET_RES2 = 16;  // dp_Res2
constexpr uint32_t PACKET_ARG1 = 20;  // dp_Arg1
constexpr int32_t ACTION_INHIBIT = 31;

// A name field of HleState, up to its NUL or the end of the field.
template <size_t N>
static std::string_view field(const char (&text)[N])
{
    return {text, strnlen(text, N)};
}

static bool fold_equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

static int clamp_count(int32_t count, int limit)
{
    return count < 0 ? 0 : count > limit ? limit : count;
}

int dos_df_drive(const char* device)
{
    for (int drive = 0; drive < 4; drive++) {
        const char name[4] = {'D', 'F', (char)('0' + drive), 0};
        if (fold_equal(device, name))
            return drive;
    }
    return -1;
}

int dos_find_assign(Machine& m, const char* device)
{
    int count = clamp_count(m.hle.assign_count, DOS_MAX_ASSIGNS);
    for (int i = 0; i < count; i++)
        if (fold_equal(device, field(m.hle.assigns[i].name)))
            return i;
    return -1;
}

const uint8_t* dos_drive_image(Machine& m, uint32_t drive)
{
    if (drive > 3)
        return nullptr;
    int role = m.drive_role[drive];
    if (role < 0 || role >= MAX_ROLES)
        return nullptr;
    m.floppy.changed[drive] = 0;
    return m.images[role].data;
}

// The first drive whose volume has exactly this name, or -1.
static int volume_drive(Machine& m, std::string_view name)
{
    if (name.empty())
        return -1;
    for (int drive = 0; drive < 4; drive++)
        if (field(m.hle.volume_names[drive]) == name)
            return drive;
    return -1;
}

// The volume slot of exactly this name, or -1.
static int volume_slot(Machine& m, std::string_view name)
{
    int count = clamp_count(m.hle.volume_count, DOS_MAX_VOLUMES);
    for (int i = 0; i < count; i++)
        if (field(m.hle.volumes[i].name) == name)
            return i;
    return -1;
}

int dos_volume_slot(Machine& m, uint32_t drive)
{
    if (drive > 3 || !m.hle.volume_names[drive][0])
        return -1;
    return volume_slot(m, field(m.hle.volume_names[drive]));
}

// A new volume slot and its DosList node: the node, or 0 when the table is
// full or there is no memory (the run has ended then).
static uint32_t add_volume(Machine& m, std::string_view name)
{
    HleState& h = m.hle;
    int count = clamp_count(h.volume_count, DOS_MAX_VOLUMES);
    if (count == DOS_MAX_VOLUMES) {
        amiga_fatal(m, "dos: more than %d volumes", DOS_MAX_VOLUMES);
        return 0;
    }
    char text[sizeof h.volumes[0].name] = {};
    name.copy(text, sizeof text - 1);
    uint32_t node = dos_node(m, DLT_VOLUME, text, 0);
    if (!node)
        return 0;
    DosVolumeSlot& slot = h.volumes[count];
    std::memcpy(slot.name, text, sizeof text);
    slot.node = node;
    h.volume_count = count + 1;
    return node;
}

uint32_t dos_node(Machine& m, uint32_t type, const char* name, uint32_t lock)
{
    uint32_t node = hle_alloc(m, DOS_NODE_SIZE, DOS_MEMF, 0);
    if (!node) {
        amiga_fatal(m, "dos: no memory for the device list");
        return 0;
    }
    uint32_t length = (uint32_t)strnlen(name, DOS_NODE_NAME_MAX);
    hle_w32(m, node + DOL_TYPE, type);
    hle_w32(m, node + DOL_LOCK, lock);
    hle_w8(m, node + DOS_NODE_TEXT, (uint8_t)length);
    for (uint32_t i = 0; i < length; i++)
        hle_w8(m, node + DOS_NODE_TEXT + 1 + i, (uint8_t)name[i]);
    hle_w32(m, node + DOL_NAME, (node + DOS_NODE_TEXT) / 4);
    hle_w32(m, node + DOL_NEXT, hle_r32(m, DOS_DEVINFO));
    hle_w32(m, DOS_DEVINFO, node / 4);
    return node;
}

uint32_t dos_lock(Machine& m, uint32_t drive, uint32_t key, uint32_t access)
{
    uint32_t lock = hle_alloc(m, FL_SIZE, DOS_MEMF, 0);
    if (!lock) {
        dos_set_ioerr(m, ERROR_NO_FREE_STORE);
        return 0;
    }
    hle_w32(m, lock + FL_KEY, key);
    hle_w32(m, lock + FL_ACCESS, access);
    // A drive without a volume has no node to name; the field then stays 0,
    // as it does when the volume table is full.
    uint32_t node = 0;
    if (drive <= 3) {
        std::string_view name = field(m.hle.volume_names[drive]);
        int slot = volume_slot(m, name);
        if (slot >= 0)
            node = m.hle.volumes[slot].node;
        else if (!name.empty())
            node = add_volume(m, name);
    }
    hle_w32(m, lock + FL_VOLUME, node / 4);
    return lock / 4;
}

// A program that asked for no requesters (pr_WindowPtr -1) is told that the
// device is not mounted; any other would get a requester asking for the
// disk, which this system cannot show, so the run ends.
static bool no_requesters(Machine& m)
{
    uint32_t process = dos_process(m);
    if (process && hle_r32(m, process + PR_WINDOW_PTR) == 0xFFFFFFFF) {
        dos_set_ioerr(m, ERROR_DEVICE_NOT_MOUNTED);
        return true;
    }
    return false;
}

// A volume that no drive holds.
static int not_in_drive(Machine& m, std::string_view name)
{
    if (!no_requesters(m))
        amiga_fatal(m, "dos: volume \"%.*s\" is in no drive", (int)name.size(), name.data());
    return -1;
}

// A lock's volume that has left every drive fails as a path naming that
// volume does; a lock on no known volume has no name to give.
int dos_lock_drive(Machine& m, uint32_t lock)
{
    uint32_t node = hle_r32(m, lock * 4 + FL_VOLUME) * 4;
    int count = clamp_count(m.hle.volume_count, DOS_MAX_VOLUMES);
    int known = -1;
    for (int i = 0; i < count; i++) {
        if (m.hle.volumes[i].node != node)
            continue;
        int drive = volume_drive(m, field(m.hle.volumes[i].name));
        if (drive >= 0)
            return drive;
        if (known < 0)
            known = i;
    }
    if (known >= 0)
        return not_in_drive(m, field(m.hle.volumes[known].name));
    if (!no_requesters(m))
        amiga_fatal(m, "dos: a lock's volume is in no drive");
    return -1;
}

static int not_found(Machine& m)
{
    dos_set_ioerr(m, ERROR_OBJECT_NOT_FOUND);
    return -1;
}

// The drive and directory named before the colon: 0, or -1
// when the run has ended or IoErr is set.
static int resolve_device(Machine& m, std::string_view device, uint32_t current,
                          uint32_t& drive, uint32_t& block)
{
    HleState& h = m.hle;
    block = OFS_ROOT_BLOCK;
    if (device.empty()) {
        // A lone colon: the root of the current directory's volume.
        int found = current ? dos_lock_drive(m, current) : 0;
        if (found < 0)
            return -1;
        drive = (uint32_t)found;
        return 0;
    }
    char text[DOS_PART_MAX + 1] = {};
    device.copy(text, DOS_PART_MAX);
    if (int df = dos_df_drive(text); df >= 0) {
        if (!h.volume_names[df][0])
            return not_in_drive(m, device);
        drive = (uint32_t)df;
        return 0;
    }
    int count = clamp_count(h.volume_count, DOS_MAX_VOLUMES);
    if (int a = dos_find_assign(m, text); a >= 0) {
        // The assign's volume, in whichever drive holds it now.
        int slot = h.assigns[a].volume;
        if (slot < 0 || slot >= count)
            return not_in_drive(m, device);
        std::string_view name = field(h.volumes[slot].name);
        int found = volume_drive(m, name);
        if (found < 0)
            return not_in_drive(m, name);
        drive = (uint32_t)found;
        block = h.assigns[a].block;
        return 0;
    }
    for (int i = 0; i < count; i++) {
        std::string_view name = field(h.volumes[i].name);
        if (!fold_equal(device, name))
            continue;
        int found = volume_drive(m, name);
        if (found < 0)
            return not_in_drive(m, name);
        drive = (uint32_t)found;
        return 0;
    }
    return not_in_drive(m, device);
}

int dos_resolve(Machine& m, const char* path, uint32_t& drive_out, uint32_t& block_out)
{
    uint32_t process = dos_process(m);
    uint32_t current = process ? hle_r32(m, process + PR_CURRENT_DIR) : 0;
    std::string_view rest = path;
    uint32_t drive = 0;
    uint32_t block = OFS_ROOT_BLOCK;
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
        if (current) {
            int found = dos_lock_drive(m, current);
            if (found < 0)
                return -1;
            drive = (uint32_t)found;
            block = hle_r32(m, current * 4 + FL_KEY);
        }
    } else {
        if (colon > DOS_PART_MAX)
            return not_found(m);
        if (resolve_device(m, rest.substr(0, colon), current, drive, block) < 0)
            return -1;
        rest.remove_prefix(colon + 1);
    }

    const uint8_t* image = nullptr;
    if (drive <= 3 && m.hle.volume_names[drive][0])
        image = dos_drive_image(m, drive);
    if (!image)
        return not_in_drive(m, path);

    while (!rest.empty()) {
        if (rest[0] == '/') {
            // An empty component: the parent directory.
            OfsEntryInfo info;
            if (hle_ofs_entry(image, block, info) != 0 || info.parent == 0)
                return not_found(m);
            block = info.parent;
            rest.remove_prefix(1);
            continue;
        }
        size_t length = rest.find('/');
        if (length == std::string_view::npos)
            length = rest.size();
        if (length > DOS_PART_MAX)
            return not_found(m);
        char name[DOS_PART_MAX + 1] = {};
        rest.copy(name, length);
        uint32_t found = hle_ofs_lookup(image, block, name);
        if (found == OFS_NOT_FOUND)
            return not_found(m);
        block = found;
        rest.remove_prefix(length);
        if (!rest.empty())
            rest.remove_prefix(1); // the "/" after a name
    }
    drive_out = drive;
    block_out = block;
    return 0;
}

void hle_dos_mount(Machine& m)
{
    HleState& h = m.hle;
    for (int drive = 0; drive < 4; drive++) {
        std::memset(h.volume_names[drive], 0, sizeof h.volume_names[drive]);
        const uint8_t* image = dos_drive_image(m, (uint32_t)drive);
        if (!image)
            continue;
        if (image[0] == 'D' && image[1] == 'O' && image[2] == 'S' && image[3] > 1) {
            amiga_fatal(m,
                        "dos: DF%d holds a DOS\\%d volume; only DOS\\0 (OFS) and DOS\\1 (FFS) are "
                        "implemented",
                        drive, (int)image[3]);
            return;
        }
        char name[32] = {}; // copied whole into the state: nothing of the stack
        if (hle_ofs_volume(image, name) != 0)
            continue; // no DOS volume: the drive simply holds none
        std::memcpy(h.volume_names[drive], name, sizeof name);
        // Slots are never dropped, so a disk that comes back finds its old
        // node and the locks made on it stay good.
        if (volume_slot(m, name) < 0 && !add_volume(m, name))
            return;
    }
}

int hle_dos_packet(Machine& m, uint32_t port, uint32_t message)
{
    int drive = -1;
    for (int d = 0; d < 4 && drive < 0; d++)
        if (m.hle.handler_ports[d] && m.hle.handler_ports[d] == port)
            drive = d;
    if (drive < 0)
        return 0;
    uint32_t packet = hle_r32(m, message + LN_NAME); // it points to the DosPacket
    int32_t type = (int32_t)hle_r32(m, packet + PACKET_TYPE);
    if (type != ACTION_INHIBIT) {
        amiga_fatal(m, "dos: packet type %d to DF%d's handler is not implemented", type, drive);
        return 1;
    }
    // Nothing is held off while inhibited: reads go on as before. The end
    // of an inhibit is when a disk tool has changed the disk, so remount.
    uint32_t inhibit = hle_r32(m, packet + PACKET_ARG1);
    amiga_log_limited(m, LOG_KIND_DOS_INHIBIT, "dos: DF%d %s", drive,
                      inhibit ? "inhibited" : "no longer inhibited");
    if (!inhibit)
        hle_dos_mount(m);
    hle_w32(m, packet + PACKET_RES1, 0xFFFFFFFF);
    hle_w32(m, packet + PACKET_RES2, 0);
    uint32_t reply = hle_r32(m, packet + PACKET_PORT);
    hle_w32(m, packet + PACKET_PORT, port);
    hle_w8(m, message + LN_TYPE, NT_MESSAGE);
    // A packet without a reply port cannot be answered; queueing it at
    // address 0 would write into the exception vectors.
    if (reply)
        hle_put_msg(m, reply, message);
    return 1;
}
