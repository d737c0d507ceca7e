// Accelerator tables: LoadAcceleratorsA reads an RT_ACCELERATOR resource (entries of four
// little-endian words: flags, key, command, padding; the last entry's flags carry 0x80), and
// TranslateAcceleratorA turns a matching virtual-key press into WM_COMMAND.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "keyboard.h"
#include "win32/resources.h"
#include "state.h"

namespace standin::win32 {

namespace {

// Keeps accelerator tables parsed from resources and matches key presses against them.
// LoadAcceleratorsA appends a table and returns a handle that encodes its index; translating and
// destroying turn the handle back into the table through findTable. A destroyed table keeps its
// slot, so the other handles stay valid and its own is not given out again.
constexpr unsigned acceleratorType = 9; // RT_ACCELERATOR
constexpr unsigned lastEntryFlag = 0x80;
constexpr std::size_t entrySize = 8;
// Handles count up from here: the third table loaded is 0x50002.
constexpr std::uintptr_t firstTable = 0x50000;

struct AcceleratorTable {
    std::vector<ACCEL> entries;
    bool alive = true;
};

std::vector<AcceleratorTable>& tables() {
    static std::vector<AcceleratorTable> all;
    return all;
}

AcceleratorTable* findTable(HACCEL accel) {
    std::uintptr_t value = reinterpret_cast<std::uintptr_t>(accel);
    if (value < firstTable || value - firstTable >= tables().size()) {
        return nullptr;
    }
    AcceleratorTable& table = tables()[value - firstTable];
    return table.alive ? &table : nullptr;
}

// Low byte first: 0x34, 0x12 gives 0x1234. The caller must keep offset + 1 inside the vector.
WORD wordAt(const std::vector<unsigned char>& bytes, std::size_t offset) {
    return WORD(bytes[offset] | (bytes[offset + 1] << 8));
}

std::vector<ACCEL> parseEntries(const std::vector<unsigned char>& bytes) {
    std::vector<ACCEL> entries;
    // A partial entry at the end is ignored: 20 bytes give at most two entries.
    for (std::size_t offset = 0; offset + entrySize <= bytes.size(); offset += entrySize) {
        WORD flags = wordAt(bytes, offset);
        // The end marker is masked out, so flags of 0x89 are stored as 0x09.
        entries.push_back(
            {BYTE(flags & ~lastEntryFlag), wordAt(bytes, offset + 2), wordAt(bytes, offset + 4)});
        if (flags & lastEntryFlag) {
            break;
        }
    }
    return entries;
}

// Only virtual-key entries are supported: the resource compiler writes no others.
bool entryMatches(const ACCEL& entry, const MSG& msg) {
    if (!(entry.fVirt & FVIRTKEY) || entry.key != (msg.wParam & 0xFFFF)) {
        return false;
    }
    // Bit 29 of lParam is set when Alt was down as the key was pressed.
    bool alt = (DWORD(msg.lParam) & (1u << 29)) || keyHeld(VK_MENU);
    // Modifiers must agree both ways: an entry for Ctrl+S does not fire on Ctrl+Shift+S.
    return bool(entry.fVirt & FALT) == alt && bool(entry.fVirt & FCONTROL) == keyHeld(VK_CONTROL) &&
           bool(entry.fVirt & FSHIFT) == keyHeld(VK_SHIFT);
}

} // namespace

} // namespace standin::win32

using namespace standin::win32;

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE /*instance*/, LPCSTR tableName) {
    if (!IS_INTRESOURCE(tableName)) {
        return nullptr;
    }
    unsigned name = unsigned(reinterpret_cast<std::uintptr_t>(tableName));
    const Resource* resource = findResource(acceleratorType, name);
    if (!resource) {
        return nullptr;
    }
    tables().push_back({parseEntries(resource->bytes), true});
    return reinterpret_cast<HACCEL>(firstTable + tables().size() - 1);
}

int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL accel, LPMSG msg) {
    AcceleratorTable* table = findTable(accel);
    if (!table || !msg || !findWindow(hWnd) ||
        (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return 0;
    }
    for (const ACCEL& entry : table->entries) {
        if (entryMatches(entry, *msg)) {
            // The 1 in the high word marks the command as coming from an accelerator. The handler
            // may load or destroy tables, so the loop must not go on after this call.
            SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL accel) {
    AcceleratorTable* table = findTable(accel);
    if (!table) {
        return FALSE;
    }
    table->alive = false;
    table->entries.clear();
    return TRUE;
}
