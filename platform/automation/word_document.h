// The word-processor server's document in memory, and its RTF writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/automation/files.h"

namespace automation::word {

struct CharFormat {
    std::string font = "Times New Roman";
    double size = 12;
    int colorIndex = 0;  // 0 automatic
    bool bold = false;
    bool italic = false;
};

struct Run {
    std::string text;  // Windows-1252; a tab separates table cells
    CharFormat format;
    int picture = -1;  // index into Document::pictures
};

struct Paragraph {
    std::vector<Run> runs;
    int alignment = 0;  // 0 left, 1 centre, 2 right, 3 justified
    std::int64_t shadingForeground = -16777216;  // automatic
    std::int64_t shadingBackground = -16777216;
    int table = -1;  // index into Document::tables
    std::size_t length() const;
};

struct Table {
    int format = 0;  // 1: ruled
    bool autofit = false;
};

struct Document {
    std::vector<Paragraph> paragraphs{Paragraph{}};
    std::vector<Table> tables;
    std::vector<PictureFile> pictures;
};

bool writeRtf(const Document& doc, const std::filesystem::path& file, std::string& error);

}  // namespace automation::word
