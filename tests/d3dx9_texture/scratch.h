// A scratch folder of the test's own, removed with everything in it when the test ends.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Creates a folder under the system's temporary directory, gives out paths inside it and removes
// it on destruction. The process id and a counter shared by all instances keep folders apart
// between processes and within one. Copying is deleted, since two owners would both remove the
// same folder.
class Scratch {
public:
    Scratch() {
        static std::atomic<int> count{0};
        root_ = std::filesystem::temp_directory_path() /
                ("orv_texture_" + std::to_string(::getpid()) + "_" + std::to_string(count++));
        std::filesystem::create_directories(root_);
    }
    ~Scratch() {
        // The error_code form reports failure without throwing from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string root() const { return root_.string(); }
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(root_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

private:
    std::filesystem::path root_;
};
