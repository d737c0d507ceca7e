// The record's encoding: fixed-size fields in the machine's own byte order (parent and child are
// the same program), strings and vectors prefixed with their length.
#include "record_codec.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace standin::headless {

namespace {

constexpr std::uint32_t magic = 0x52454331; // "REC1"

// Builds the bytes by overload: strings, vectors and the record types have their own put, and
// everything else is copied as raw memory. A type that owns memory and has no overload fails the
// static_assert instead of having its pointers written.
class Writer {
  public:
    template <class T> void put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // The length takes eight bytes, so "abc" becomes 11 bytes. No terminator is written, and text
    // with embedded zeros survives.
    void put(const std::string& text) {
        put(std::uint64_t(text.size()));
        bytes_ += text;
    }
    // Plain elements are copied as one block: a picture of 2 x 2 pixels takes 8 + 16 bytes. Other
    // elements go one by one through their own put.
    template <class T> void put(const std::vector<T>& items) {
        put(std::uint64_t(items.size()));
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (!items.empty()) {
                bytes_.append(reinterpret_cast<const char*>(items.data()),
                              items.size() * sizeof(T));
            }
        } else {
            for (const T& item : items) {
                put(item);
            }
        }
    }
    // These records hold strings or vectors, so they are written field by field. Nothing in the
    // bytes names a field: the order here must be the same as in the matching Reader::get.
    void put(const testing::WindowRecord& w) {
        put(w.id), put(w.parent), put(w.className), put(w.title), put(w.style);
        put(w.outer), put(w.client), put(w.placement), put(w.visible), put(w.alive);
    }
    void put(const testing::MessageBoxRecord& m) {
        put(m.caption), put(m.text), put(m.type), put(m.frame), put(m.answered);
    }
    void put(const testing::PresentRecord& p) {
        put(p.window), put(p.tick), put(p.destination), put(p.width), put(p.height);
        put(p.pixels);
    }
    std::string take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

// The first read that does not fit clears ok_, and every later read then leaves offset_ where it
// is. That lets decodeRecord read all the fields in a row and check once at the end. The reader
// keeps only a reference, so the bytes must outlive it.
class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return offset_ == bytes_.size(); }

    template <class T> void get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!take(sizeof value)) {
            return;
        }
        // take has already moved offset_ past the value, so the value starts sizeof value before
        // it. The other overloads step back in the same way.
        std::memcpy(&value, bytes_.data() + offset_ - sizeof value, sizeof value);
    }
    void get(std::string& text) {
        std::uint64_t size = 0;
        get(size);
        if (!take(size)) {
            return;
        }
        text.assign(bytes_, offset_ - size, size);
    }
    template <class T> void get(std::vector<T>& items) {
        std::uint64_t count = 0;
        get(count);
        if constexpr (std::is_trivially_copyable_v<T>) {
            // The division comes first because the product could wrap: a count of 2^62 four-byte
            // pixels gives 2^64, which becomes 0 and would pass take.
            if (count > bytes_.size() / sizeof(T) || !take(count * sizeof(T))) {
                ok_ = false;
                return;
            }
            items.resize(count);
            if (count > 0) { // an empty vector's data() may be null
                std::memcpy(items.data(), bytes_.data() + offset_ - count * sizeof(T),
                            count * sizeof(T));
            }
        } else {
            items.clear();
            // This count is not compared with the bytes left, but the loop stops at the first
            // element that does not fit, so a wrong count cannot run on beyond the data. That
            // incomplete element stays at the back.
            for (std::uint64_t i = 0; ok_ && i < count; ++i) {
                items.emplace_back();
                get(items.back());
            }
        }
    }
    void get(testing::WindowRecord& w) {
        get(w.id), get(w.parent), get(w.className), get(w.title), get(w.style);
        get(w.outer), get(w.client), get(w.placement), get(w.visible), get(w.alive);
    }
    void get(testing::MessageBoxRecord& m) {
        get(m.caption), get(m.text), get(m.type), get(m.frame), get(m.answered);
    }
    void get(testing::PresentRecord& p) {
        get(p.window), get(p.tick), get(p.destination), get(p.width), get(p.height);
        get(p.pixels);
    }

  private:
    // Compares with what is left instead of adding size to offset_, which could wrap for a huge
    // size. offset_ never passes the end, so the subtraction cannot go below zero.
    bool take(std::uint64_t size) {
        if (!ok_ || size > bytes_.size() - offset_) {
            ok_ = false;
            return false;
        }
        offset_ += size;
        return true;
    }

    const std::string& bytes_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

} // namespace

// The order of the fields is the format: a field added to Record has to be added here and at the
// same place in decodeRecord, or it is lost on the way to the parent.
std::string encodeRecord(const std::string& failure, const testing::Record& record) {
    Writer out;
    out.put(magic);
    out.put(failure);
    out.put(record.windows);
    out.put(record.messageBoxes);
    out.put(record.presents);
    out.put(record.presentCount);
    out.put(record.samples);
    out.put(record.notes);
    out.put(record.cursorCount);
    out.put(record.cooperativeLevelTests);
    out.put(record.direct3dCreated);
    out.put(record.devicesCreated);
    out.put(record.liveObjects);
    out.put(record.screenWidth);
    out.put(record.screenHeight);
    out.put(record.screenImage);
    return out.take();
}

bool decodeRecord(const std::string& bytes, std::string& failure, testing::Record& record) {
    Reader in(bytes);
    // With fewer than four bytes the read leaves this at 0, which is not the magic, so a child
    // that wrote nothing is turned down before any output is touched.
    std::uint32_t mark = 0;
    in.get(mark);
    if (mark != magic) {
        return false;
    }
    in.get(failure);
    in.get(record.windows);
    in.get(record.messageBoxes);
    in.get(record.presents);
    in.get(record.presentCount);
    in.get(record.samples);
    in.get(record.notes);
    in.get(record.cursorCount);
    in.get(record.cooperativeLevelTests);
    in.get(record.direct3dCreated);
    in.get(record.devicesCreated);
    in.get(record.liveObjects);
    in.get(record.screenWidth);
    in.get(record.screenHeight);
    in.get(record.screenImage);
    // Bytes left over count as a failure too, which catches a writer and a reader that disagree
    // about the fields.
    return in.ok() && in.atEnd();
}

} // namespace standin::headless
