/*
 * Parses the headers of an executable held entirely in memory and collects the leaves of its
 * resource tree with their bytes. ReadPeResources loads the file into a Reader, finds the data
 * directories and the section table, and hands a Tree the sections and the root offset. Tree::Walk
 * then recurses from the root and appends the leaves to the caller's vector. Reader and Tree
 * record failures instead of stopping at once, so the sections must be filled in before any
 * address is translated, and both states are checked after the walk.
 */
#include "windows/pe_resources.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace demo_test {

namespace {

const std::uint32_t kResourceDirectoryIndex = 2; // in the optional header's data directories
const std::uint32_t kHighBit = 0x80000000u;

// The file's bytes, read little-endian; every read past the end fails the whole parse.
class Reader {
  public:
    explicit Reader(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    std::uint32_t U16(std::size_t offset) { return Unsigned(offset, 2); }
    std::uint32_t U32(std::size_t offset) { return Unsigned(offset, 4); }
    // An empty result can mean a failed read or a size of zero; ok() tells them apart.
    std::vector<unsigned char> Bytes(std::size_t offset, std::size_t size) {
        if (!Fits(offset, size)) {
            return {};
        }
        return {bytes_.begin() + offset, bytes_.begin() + offset + size};
    }
    bool ok() const { return ok_; }

  private:
    // The failure is sticky: after one read out of range, later reads give 0 or no bytes, even at
    // valid offsets. The offset is compared first so that the subtraction cannot wrap, as offset +
    // size could.
    bool Fits(std::size_t offset, std::size_t size) {
        ok_ = ok_ && offset <= bytes_.size() && size <= bytes_.size() - offset;
        return ok_;
    }
    std::uint32_t Unsigned(std::size_t offset, int size) {
        std::uint32_t value = 0;
        if (Fits(offset, size)) {
            // Starts at the highest byte: 4D 5A in the file becomes 0x5A4D.
            for (int i = size - 1; i >= 0; --i) {
                value = value << 8 | bytes_[offset + i];
            }
        }
        return value;
    }

    std::vector<unsigned char> bytes_;
    bool ok_ = true;
};

struct Section {
    std::uint32_t address;  // relative virtual address
    std::uint32_t size;     // in memory
    std::uint32_t fileData; // where its bytes start in the file
};

// Refers to the caller's Reader, so a failed read during the walk shows in the caller's ok().
struct Tree {
    Reader& reader;
    std::vector<Section> sections;
    std::size_t root; // the file offset of the top directory
    std::string error;

    // The file offset of a relative virtual address; 0 when no section holds it.
    std::size_t FileOffset(std::uint32_t address) const {
        for (const Section& section : sections) {
            // Subtracting after the lower bound check avoids overflow at a section's end. With a
            // section at 0x3000 whose data starts at 0x800, address 0x3010 gives 0x810.
            if (address >= section.address && address - section.address < section.size) {
                return section.fileData + (address - section.address);
            }
        }
        return 0;
    }

    // Walks one directory; `path` holds the integer identifiers above it (type, then name).
    void Walk(std::size_t directory, std::vector<unsigned> path,
              std::vector<PeResource>& resources) {
        std::uint32_t named = reader.U16(directory + 12);
        std::uint32_t numbered = reader.U16(directory + 14);
        if (named != 0) {
            error = "a resource identifier is a string";
            return;
        }
        // An error set in a nested call also ends the loops of the directories above it.
        for (std::uint32_t i = 0; i < numbered && reader.ok() && error.empty(); ++i) {
            // Entries of 8 bytes follow the 16-byte directory header.
            std::size_t entry = directory + 16 + 8 * i;
            std::uint32_t id = reader.U32(entry);
            std::uint32_t target = reader.U32(entry + 4);
            path.push_back(id);
            bool subdirectory = (target & kHighBit) != 0;
            // The depth test also bounds the recursion, so a directory that points back to itself
            // ends in an error.
            if (path.size() < 3 && subdirectory) {
                Walk(root + (target & ~kHighBit), path, resources);
            } else if (path.size() == 3 && !subdirectory) {
                // Offsets inside the tree count from its root, but the leaf gives its data as a
                // relative virtual address, which needs the section table.
                std::size_t leaf = root + target;
                std::size_t data = FileOffset(reader.U32(leaf));
                PeResource resource{path[0], path[1], path[2],
                                    reader.Bytes(data, reader.U32(leaf + 4))};
                resources.push_back(resource);
            } else {
                error = "the resource tree is not three levels deep";
            }
            path.pop_back();
        }
    }
};

} // namespace

bool ReadPeResources(const std::string& path, std::vector<PeResource>& resources,
                     std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    Reader reader(std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {}));

    // The DOS header points to the PE signature, which the file header and the optional
    // header follow; the section table comes after the optional header.
    std::uint32_t pe = reader.U32(0x3C);
    // A file too short for these reads yields 0 and is rejected here too.
    if (reader.U16(0) != 0x5A4D || reader.U32(pe) != 0x00004550) {
        error = path + " is not a PE file";
        return false;
    }
    std::size_t fileHeader = pe + 4;
    std::uint32_t sectionCount = reader.U16(fileHeader + 2);
    std::uint32_t optionalHeaderSize = reader.U16(fileHeader + 16);
    std::size_t optionalHeader = fileHeader + 20;
    bool pe32Plus = reader.U16(optionalHeader) == 0x20B;
    // The directory count is the four bytes just before the directories, at 92 or, for PE32+, 108.
    std::size_t directories = optionalHeader + (pe32Plus ? 112 : 96);
    std::uint32_t directoryCount = reader.U32(directories - 4);
    std::uint32_t resourceAddress = directoryCount > kResourceDirectoryIndex
                                        ? reader.U32(directories + 8 * kResourceDirectoryIndex)
                                        : 0;

    Tree tree{reader, {}, 0, {}};
    std::size_t sectionTable = optionalHeader + optionalHeaderSize;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        std::size_t header = sectionTable + 40 * i;
        tree.sections.push_back(
            {reader.U32(header + 12), reader.U32(header + 8), reader.U32(header + 20)});
    }
    resources.clear();
    // A file without a resource directory succeeds with an empty list.
    if (resourceAddress != 0) {
        tree.root = tree.FileOffset(resourceAddress);
        if (tree.root == 0) {
            error = "the resource directory lies in no section of " + path;
            return false;
        }
        tree.Walk(tree.root, {}, resources);
    }
    // Checked before the tree's own error, since zeros from failed reads can cause a misleading
    // one. Leaves gathered before a failure stay in `resources`.
    if (!reader.ok()) {
        error = path + " ends inside its own headers or resources";
        return false;
    }
    error = tree.error;
    return error.empty();
}

} // namespace demo_test
