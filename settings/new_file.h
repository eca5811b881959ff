// Creating a file that must not exist yet: the platform part of saving the
// settings file, chosen by the build (new_file_posix.cc, new_file_win32.cc).
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

// Creates the file at path, failing with std::errc::file_exists when anything
// is already there, writes text to it, forces it to the storage device and
// closes it. Returns the error of the first step that failed; in that case a
// file this call created has been removed again, and nothing that existed
// before was touched.
std::error_code write_new_file(const std::filesystem::path& path, std::string_view text);

// The id of this process, so that temporary names differ between processes.
unsigned long current_process_id();
