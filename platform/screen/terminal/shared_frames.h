// Frames handed to a terminal on the same machine through POSIX shared memory, as kitty's
// graphics protocol reads them (t=s): the terminal opens the object a command names, reads it
// and unlinks the name. A new object for every frame would have the kernel clear and map its
// pages anew each time (some 2 ms for a frame of 3 MB, a fifth of a core at 100 frames a
// second), so the frames are written into two buffers of the program's own, mapped once, and
// each frame gets a new name linked to its buffer: the terminal's unlink takes that name away
// and leaves the buffer. A buffer is written again two frames later, once the terminal has
// answered for the frame it held (the pacing lets one frame wait unread, not two).
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace standin::terminal {

class SharedFrames {
  public:
    SharedFrames() = default;
    // Unlinks the buffers, and every frame name the terminal has not read.
    ~SharedFrames();
    SharedFrames(const SharedFrames&) = delete;
    SharedFrames& operator=(const SharedFrames&) = delete;

    // Room for the next frame, `size` bytes; null, with the reason in `why`, where shared
    // memory cannot be had.
    unsigned char* next(std::size_t size, std::string& why);
    // The name the frame just written goes by, for the terminal; empty, with the reason in
    // `why`, where none can be made.
    std::string publish(std::string& why);

    // The names this program's objects begin with, and those of a process that has ended
    // (killed before it could unlink them), removed.
    static std::string prefix();
    static void removeStale();

  private:
    struct Buffer {
        int descriptor = -1;
        unsigned char* memory = nullptr;
        std::size_t size = 0;
        std::string name;
    };
    bool grow(Buffer& buffer, std::size_t size, std::string& why);

    Buffer buffers_[2];
    int current_ = 1;                   // the buffer the last frame went into
    unsigned long frames_ = 0;          // frame names made so far
    std::deque<std::string> published_; // the latest frame names, which may still be there
};

// A one-pixel object of three bytes, for kitty's query of shared memory; unlinked when it goes
// (the terminal unlinks it when it reads it).
class SharedMemoryProbe {
  public:
    SharedMemoryProbe();
    ~SharedMemoryProbe();
    SharedMemoryProbe(const SharedMemoryProbe&) = delete;
    SharedMemoryProbe& operator=(const SharedMemoryProbe&) = delete;
    // Empty where it could not be made.
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

} // namespace standin::terminal
