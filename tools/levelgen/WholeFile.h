#pragma once
// Files the generator writes whole or not at all: the bytes go to a
// temporary file beside the target, which then takes its place (missing
// folders are made). False, with error set, when that fails.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

bool WriteWhole(const std::filesystem::path& path, const void* bytes, size_t size, std::string& error);
bool WriteWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error);
bool WriteText(const std::filesystem::path& path, const std::string& text, std::string& error);
