#pragma once
// AVI files for the writer and encoder tests: an in-memory file that can be
// told to fail, a walker over RIFF chunks, and ffprobe's view of a file.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "media/avi_file.h"
#include "media/avi_writer.h"

namespace avi_test {

inline uint16_t Get16(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint16_t>(d.at(at) | d.at(at + 1) << 8);
}
inline uint32_t Get32(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint32_t>(Get16(d, at)) | static_cast<uint32_t>(Get16(d, at + 2)) << 16;
}
inline uint64_t Get64(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint64_t>(Get32(d, at)) | static_cast<uint64_t>(Get32(d, at + 4)) << 32;
}
inline std::string Id(const std::vector<uint8_t>& d, size_t at) {
    return std::string(reinterpret_cast<const char*>(&d.at(at)), 4);
}

// The bytes of one file as written, with failures on demand. Bytes at or
// past keepLimit are counted but not kept (for very long files).
struct MemoryFile {
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    bool closed = false;
    bool closeFails = false;
    uint64_t failWritesFrom = UINT64_MAX;  // a write reaching this position fails
    bool failSeeks = false;
    uint64_t keepLimit = UINT64_MAX;
};

class MemoryAviFile final : public AviFile {
public:
    explicit MemoryAviFile(std::shared_ptr<MemoryFile> f) : f_(std::move(f)) {}
    bool Write(const void* data, uint32_t size) override {
        if (pos_ + size > f_->failWritesFrom) return false;
        const uint64_t keep = pos_ < f_->keepLimit ? std::min<uint64_t>(size, f_->keepLimit - pos_) : 0;
        if (keep > 0) {
            if (f_->bytes.size() < pos_ + keep) f_->bytes.resize(pos_ + keep);
            std::memcpy(&f_->bytes[pos_], data, keep);
        }
        pos_ += size;
        if (pos_ > f_->size) f_->size = pos_;
        return true;
    }
    bool Seek(uint64_t position) override {
        if (f_->failSeeks) return false;
        pos_ = position;
        return true;
    }
    bool Close() override {
        f_->closed = true;
        return !f_->closeFails;
    }

private:
    std::shared_ptr<MemoryFile> f_;
    uint64_t pos_ = 0;
};

// Files by path, created through the writer's factory; an existing path
// refuses creation without replace.
struct MemoryDisk {
    std::map<std::string, std::shared_ptr<MemoryFile>> files;
    bool refuseAll = false;
    MemoryFile defaults;  // copied into each new file (failure settings)

    AviFileFactory Factory() {
        return [this](const char* path, bool replace) -> std::unique_ptr<AviFile> {
            if (refuseAll || !path) return nullptr;
            auto it = files.find(path);
            if (it != files.end() && !replace) return nullptr;
            auto f = std::make_shared<MemoryFile>(defaults);
            files[path] = f;
            return std::make_unique<MemoryAviFile>(f);
        };
    }
    const std::vector<uint8_t>& Bytes(const std::string& path) { return files.at(path)->bytes; }
};

// One chunk of a RIFF file: its FOURCC, the list type of a LIST or RIFF, the
// position of its header, its data and the chunks inside a list.
struct Chunk {
    std::string id;
    std::string type;
    size_t pos = 0;
    uint32_t size = 0;
    std::vector<Chunk> children;
    size_t Data() const { return pos + (type.empty() ? 8 : 12); }
    const Chunk* Find(const std::string& want, int nth = 0) const {
        for (const Chunk& c : children)
            if ((c.id == want || (c.id == "LIST" && c.type == want)) && nth-- == 0) return &c;
        return nullptr;
    }
    int Count(const std::string& want) const {
        int n = 0;
        for (const Chunk& c : children) n += (c.id == want || (c.id == "LIST" && c.type == want)) ? 1 : 0;
        return n;
    }
};

// Walks [begin, end) chunk by chunk; false when a chunk runs past the end.
inline bool Walk(const std::vector<uint8_t>& d, size_t begin, size_t end, std::vector<Chunk>* out,
                 std::string* error) {
    size_t at = begin;
    while (at + 8 <= end) {
        Chunk c;
        c.id = Id(d, at);
        c.pos = at;
        c.size = Get32(d, at + 4);
        const size_t next = at + 8 + c.size + (c.size & 1);
        if (at + 8 + c.size > end) {
            *error = "chunk " + c.id + " at " + std::to_string(at) + " runs past its parent";
            return false;
        }
        if (c.id == "RIFF" || c.id == "LIST") {
            c.type = Id(d, at + 8);
            if (!Walk(d, at + 12, at + 8 + c.size, &c.children, error)) return false;
        }
        out->push_back(c);
        at = next;
    }
    if (at != end && at != end + 1) {
        *error = "trailing bytes at " + std::to_string(at);
        return false;
    }
    return true;
}

inline std::vector<Chunk> WalkFile(const std::vector<uint8_t>& d, std::string* error) {
    std::vector<Chunk> top;
    if (!Walk(d, 0, d.size(), &top, error)) top.clear();
    return top;
}

#ifndef _WIN32
// ffprobe's answers about a file, as "key=value" per stream, or empty when
// ffprobe is missing or refuses the file.
struct Probe {
    bool ran = false;
    bool ok = false;
    std::string output;
    std::map<std::string, std::string> video, audio;
};

inline Probe RunFfprobe(const std::string& path) {
    Probe p;
    const std::string command = "ffprobe -v error -count_frames -show_entries "
                                "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,nb_frames,"
                                "sample_rate,channels,duration,bits_per_sample "
                                "-of default=noprint_wrappers=0 '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return p;
    char line[512];
    std::map<std::string, std::string>* current = nullptr;
    std::map<std::string, std::string> fields;
    while (std::fgets(line, sizeof(line), pipe)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        p.output += s + "\n";
        if (s == "[STREAM]") {
            fields.clear();
        } else if (s == "[/STREAM]") {
            current = fields["codec_type"] == "video" ? &p.video : &p.audio;
            *current = fields;
        } else {
            const size_t eq = s.find('=');
            if (eq != std::string::npos) fields[s.substr(0, eq)] = s.substr(eq + 1);
        }
    }
    const int rc = pclose(pipe);
    p.ran = rc != -1 && WEXITSTATUS(rc) != 127;
    p.ok = rc == 0 && !p.video.empty();
    // Where each stream's packets end, in seconds: the last packet's time
    // plus its duration (PCM streams have no duration of their own).
    for (const char* stream : {"v", "a"}) {
        const std::string packets = std::string("ffprobe -v error -select_streams ") + stream +
                                    " -show_entries packet=pts_time,duration_time -of csv=p=0 '" + path + "' 2>&1";
        FILE* in = popen(packets.c_str(), "r");
        if (!in) continue;
        double end = 0;
        int count = 0;
        while (std::fgets(line, sizeof(line), in)) {
            double pts = 0, duration = 0;
            if (std::sscanf(line, "%lf,%lf", &pts, &duration) == 2) {
                end = std::max(end, pts + duration);
                ++count;
            }
        }
        pclose(in);
        auto& fields = stream[0] == 'v' ? p.video : p.audio;
        fields["end_time"] = std::to_string(end);
        fields["packets"] = std::to_string(count);
    }
    return p;
}
#endif

}  // namespace avi_test
