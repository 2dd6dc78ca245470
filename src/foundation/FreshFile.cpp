/*
 * Replaces whatever regular file is at a path with a new, empty one and hands back a stream to it.
 * Both public methods go through removeEarlierFile and then openNewFile, each with a Windows and a
 * POSIX form. The order matters: the POSIX creation is exclusive and fails if the path still
 * exists.
 */
#include "foundation/FreshFile.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
#if JUCE_WINDOWS
bool removeEarlierFile (const juce::File& file)
{
    if (file.isSymbolicLink())
        return false;
    return ! file.exists() || (! file.isDirectory() && file.deleteFile());
}

std::unique_ptr<juce::OutputStream> openNewFile (const juce::File& file)
{
    if (! file.create().wasOk())
        return nullptr;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return nullptr;
    return stream;
}
#else
// Removes an earlier file, never what a link points to.
bool removeEarlierFile (const juce::File& file)
{
    struct stat info;
    // lstat describes a link itself, so the regular-file test below turns links away. ENOENT means
    // there is nothing to remove, which counts as success; other errors stop the creation.
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;
    if (! S_ISREG (info.st_mode))
        return false;
    return ::unlink (file.getFullPathName().toRawUTF8()) == 0;
}

int createExclusively (const juce::File& file)
{
    // O_EXCL makes the open fail if something appeared at the path after the removal, rather than
    // reuse it.
    return ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   S_IRUSR | S_IWUSR);
}

/** Writes through a descriptor of its own, which it closes. Seeks, as a WAV writer does when it
    rewrites its header at the end. */
class DescriptorOutputStream : public juce::OutputStream
{
public:
    // Takes ownership of the descriptor; the caller must not close it.
    explicit DescriptorOutputStream (int fileDescriptor)
        : fd (fileDescriptor)
    {
    }

    ~DescriptorOutputStream() override { ::close (fd); }

    // Nothing to do: write hands its bytes straight to the descriptor, without a buffer.
    void flush() override {}

    bool setPosition (juce::int64 newPosition) override
    {
        if (newPosition < 0 || ::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            return false;
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        auto* bytes = static_cast<const char*> (data);
        while (numBytes > 0)
        {
            const auto written = ::write (fd, bytes, numBytes);
            // A signal interrupted the call before it wrote anything, so the same bytes are tried
            // again.
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            // A write may be partial: if 60 of 100 bytes went out, the loop continues with the
            // last 40. After a later failure, position still counts those 60.
            bytes += written;
            numBytes -= (size_t) written;
            position += written;
        }
        return true;
    }

private:
    int fd;
    juce::int64 position = 0;
};

std::unique_ptr<juce::OutputStream> openNewFile (const juce::File& file)
{
    const int fd = createExclusively (file);
    if (fd < 0)
        return nullptr;
    return std::make_unique<DescriptorOutputStream> (fd);
}
#endif
} // namespace

bool FreshFile::create (const juce::File& file)
{
    // The temporary stream is destroyed here, which closes the file and leaves it empty on disk.
    return createForWriting (file) != nullptr;
}

std::unique_ptr<juce::OutputStream> FreshFile::createForWriting (const juce::File& file)
{
    if (! removeEarlierFile (file))
        return nullptr;
    return openNewFile (file);
}
