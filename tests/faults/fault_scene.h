#pragma once

// A folder of its own for one fault case, with the files, folders and helper threads the
// case lays out, removed again when the case ends.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qav1::faults {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Lines ended by CR LF.
inline std::uint32_t CountLines(const std::string& text)
{
    std::uint32_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    return lines;
}

class FaultScene {
public:
    FaultScene()
    {
        static int scenes = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("qav1-fault-" + std::to_string(::getpid()) + "-" + std::to_string(++scenes));
        std::filesystem::create_directories(dir_);
    }
    ~FaultScene()
    {
        JoinHelpers();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    FaultScene(const FaultScene&) = delete;
    FaultScene& operator=(const FaultScene&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = Path(name);
        const std::string text(bytes.begin(), bytes.end());
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
        return path;
    }

    std::string Folder(const std::string& name) const
    {
        std::filesystem::create_directories(dir_ / name);
        return Path(name);
    }

    // The names in the scene's folder, sorted.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs work on a thread of its own for the rest of the case (a FIFO's writer).
    void StartHelper(std::function<void()> work) { helpers_.emplace_back(std::move(work)); }

    void JoinHelpers()
    {
        for (std::thread& helper : helpers_) {
            if (helper.joinable()) helper.join();
        }
        helpers_.clear();
    }

private:
    std::filesystem::path dir_;
    std::vector<std::thread> helpers_;
};

}  // namespace qav1::faults
