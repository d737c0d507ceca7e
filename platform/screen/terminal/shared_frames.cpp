// Frames in POSIX shared memory: two buffers mapped once (shm_open, ftruncate, mmap) and a hard
// link a frame to one of them, in the folder where the C library keeps shared-memory objects.
#include "shared_frames.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace standin::terminal {
namespace {

// Where Linux's C library keeps the objects that shm_open names.
constexpr char sharedMemoryFolder[] = "/dev/shm";
// Frame names kept for removal at the end: more than the frames the pacing lets wait.
constexpr std::size_t keptNames = 8;
// Buffers grow by whole steps, so that a window resized a little is not mapped anew.
constexpr std::size_t growthStep = 1 << 20;

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string pathOf(const std::string& name) {
    return sharedMemoryFolder + name;
}

} // namespace

std::string SharedFrames::prefix() {
    return "/directx-demo-" + std::to_string(::getpid()) + "-";
}

void SharedFrames::removeStale() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sharedMemoryFolder, error)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view ours = "directx-demo-";
        if (!name.starts_with(ours)) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + ours.size(), nullptr, 10);
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            ::shm_unlink(("/" + name).c_str());
        }
    }
}

SharedFrames::~SharedFrames() {
    for (const std::string& name : published_) {
        ::shm_unlink(name.c_str()); // those the terminal read are gone already
    }
    for (Buffer& buffer : buffers_) {
        if (buffer.memory) {
            ::munmap(buffer.memory, buffer.size);
        }
        if (buffer.descriptor >= 0) {
            ::close(buffer.descriptor);
            ::shm_unlink(buffer.name.c_str());
        }
    }
}

bool SharedFrames::grow(Buffer& buffer, std::size_t size, std::string& why) {
    if (buffer.descriptor < 0) {
        buffer.name = prefix() + std::to_string(&buffer - buffers_);
        ::shm_unlink(buffer.name.c_str()); // left by an earlier process of the same number
        buffer.descriptor =
            ::shm_open(buffer.name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (buffer.descriptor < 0) {
            why = errnoText("cannot make a shared-memory object " + buffer.name);
            return false;
        }
    }
    if (buffer.memory) {
        ::munmap(buffer.memory, buffer.size);
        buffer.memory = nullptr;
    }
    const std::size_t rounded = (size + growthStep - 1) / growthStep * growthStep;
    if (::ftruncate(buffer.descriptor, off_t(rounded)) != 0) {
        why = errnoText("cannot give the shared-memory object " + buffer.name + " " +
                        std::to_string(rounded) + " bytes");
        return false;
    }
    void* memory =
        ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_SHARED, buffer.descriptor, 0);
    if (memory == MAP_FAILED) {
        why = errnoText("cannot map the shared-memory object " + buffer.name);
        return false;
    }
    buffer.memory = static_cast<unsigned char*>(memory);
    buffer.size = rounded;
    return true;
}

unsigned char* SharedFrames::next(std::size_t size, std::string& why) {
    current_ = 1 - current_;
    Buffer& buffer = buffers_[current_];
    if ((!buffer.memory || buffer.size < size) && !grow(buffer, size, why)) {
        return nullptr;
    }
    return buffer.memory;
}

std::string SharedFrames::publish(std::string& why) {
    const Buffer& buffer = buffers_[current_];
    std::string name = prefix() + "frame-" + std::to_string(frames_++);
    if (::link(pathOf(buffer.name).c_str(), pathOf(name).c_str()) != 0) {
        why = errnoText("cannot link " + pathOf(name) + " to the frame's buffer");
        return "";
    }
    published_.push_back(name);
    if (published_.size() > keptNames) {
        ::shm_unlink(published_.front().c_str()); // long read, or never to be
        published_.pop_front();
    }
    return name;
}

SharedMemoryProbe::SharedMemoryProbe() {
    const std::string name = SharedFrames::prefix() + "probe";
    ::shm_unlink(name.c_str());
    const int descriptor = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return;
    }
    if (::ftruncate(descriptor, 3) == 0) {
        name_ = name;
    } else {
        ::shm_unlink(name.c_str());
    }
    ::close(descriptor);
}

SharedMemoryProbe::~SharedMemoryProbe() {
    if (!name_.empty()) {
        ::shm_unlink(name_.c_str());
    }
}

} // namespace standin::terminal
