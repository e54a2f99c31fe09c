#pragma once
// Registry reads and writes of the file-type registration: the program path
// from the shared-folder key, and one-value reads and writes under
// HKEY_CURRENT_USER.
#include <string>

#include "platform/registry.h"

namespace registration {

// Fixed registry buffers hold this many bytes.
inline constexpr size_t kRegistryBufferSize = 512;

// Whether a registry write went through.
enum class [[nodiscard]] WriteResult { kFailed = 0, kWritten = 1 };
// Whether a path could be formed from the registry.
enum class [[nodiscard]] PathResult { kMissing = 0, kFormed = 1 };

// The shared-library folder + "\" + "VURIDEDE.EXE".
PathResult GetProgramPath(std::string& path);

// Reads the value of the shared-folder key (a MAX_PATH buffer) and forms
// folder + "\" + fileName (no test for a separator already there). kMissing
// when the key or value is missing or the value or the path does not fit.
PathResult ReadSharedFolderPath(const std::string& valueName, const std::string& fileName, std::string& path);

enum class ReadResult { kRead, kTooLong, kFailed };

// Reads a value of a key under HKEY_CURRENT_USER, whatever its type, as a
// text of at most bufferSize bytes (ended at its first zero byte).
ReadResult ReadUserValue(const std::string& key, const std::string& name, size_t bufferSize, std::string& text);

// Creates or opens the key under HKEY_CURRENT_USER and writes the text as a
// string value.
WriteResult WriteUserValue(const std::string& key, const std::string& name, const std::string& text);

// A string value (REG_SZ, its length counting the terminating zero byte).
WriteResult SetStringValue(platform::RegKey key, const std::string& name, const std::string& text);

}  // namespace registration
