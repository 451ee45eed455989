#include "pack/xPackWinReadWriter.h"

bool xPackWinReadWriter::open(const String& path, uint8_t mode) {
    // Pack mode m is file mode 2m: read, or read and write creating what is missing.
    return m_file.open(path, 2u * mode);
}

void xPackWinReadWriter::close() {
    m_file.close();
}

bool xPackWinReadWriter::sync() {
    return m_file.flush();
}

platform::FileHandle xPackWinReadWriter::localFile() {
    return m_file.isOpen() ? reinterpret_cast<platform::FileHandle>(m_file.getHandle())
                           : platform::kInvalidFile;
}
