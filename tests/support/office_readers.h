// Real readers for the office files the program writes: openpyxl for xlsx (with Debian's own
// python3) and LibreOffice, with a private profile, for word-processor documents.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::string runCommand(const std::string& command, int* status = nullptr) {
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What openpyxl reads in an xlsx file: "cell Sheet1!A1" -> "<type> <value> | fmt=... b=.. i=..
// font=name/size color=.. fill=.. border=..", "merges" -> the merged ranges ("Sheet1 A1:B1",
// joined by "; "), "width Sheet1 A" -> the width, "pictures" and "sheets".
inline std::map<std::string, std::string> readXlsx(const std::filesystem::path& file) {
    int status = 0;
    const std::string out = runCommand("/usr/bin/python3 " + quoted(std::filesystem::path(TARVO_TEST_SUPPORT_DIR) / "read_xlsx.py") +
                                           " " + quoted(file) + " 2>&1",
                                       &status);
    std::map<std::string, std::string> facts;
    if (status != 0) {
        facts["error"] = out;
        return facts;
    }
    for (const std::string& line : splitLines(out)) {
        if (line.rfind("cell ", 0) == 0) {
            const std::size_t sp = line.find(' ', 5);
            facts["cell " + line.substr(5, sp - 5)] = line.substr(sp + 1);
        } else if (line.rfind("merge ", 0) == 0) {
            std::string& m = facts["merges"];
            m += (m.empty() ? "" : "; ") + line.substr(6);
        } else if (line.rfind("width ", 0) == 0) {
            const std::size_t sp = line.rfind(' ');
            facts[line.substr(0, sp)] = line.substr(sp + 1);
        } else if (line.rfind("picture ", 0) == 0) {
            std::string& m = facts["pictures"];
            m += (m.empty() ? "" : "; ") + line.substr(8);
        } else if (line.rfind("sheets ", 0) == 0) {
            facts["sheets"] = line.substr(7);
        }
    }
    return facts;
}

// The value part of a cell fact ("n 12", "s 0012", "d 2025-12-31 00:00:00").
inline std::string cellValue(const std::map<std::string, std::string>& facts, const std::string& cell) {
    auto it = facts.find("cell " + cell);
    if (it == facts.end()) return "(none)";
    return it->second.substr(0, it->second.find(" | "));
}
inline std::string cellStyle(const std::map<std::string, std::string>& facts, const std::string& cell) {
    auto it = facts.find("cell " + cell);
    if (it == facts.end()) return "(none)";
    const std::size_t bar = it->second.find(" | ");
    return bar == std::string::npos ? "" : it->second.substr(bar + 3);
}

// LibreOffice converts `document` to ODT in `work` (with a profile of its own there) and
// reports what it reads (read_odt.py): one line per fact.
inline std::vector<std::string> readWithLibreOffice(const std::filesystem::path& document, const std::filesystem::path& work) {
    namespace fs = std::filesystem;
    const fs::path out = work / "converted";
    fs::create_directories(out);
    const std::string profile = "file://" + (work / "lo-profile").string();
    const std::string convert = "cd " + quoted(work) + " && HOME=" + quoted(work) +
                                " soffice --headless --norestore --nologo -env:UserInstallation=" + profile +
                                " --convert-to odt --outdir " + quoted(out) + " " + quoted(document) + " >/dev/null 2>&1";
    runCommand(convert);
    const fs::path odt = out / (document.stem().string() + ".odt");
    if (!fs::exists(odt)) return {"error: LibreOffice made no ODT of " + document.string()};
    return splitLines(runCommand("/usr/bin/python3 " +
                                 quoted(fs::path(TARVO_TEST_SUPPORT_DIR) / "read_odt.py") + " " + quoted(odt) + " 2>&1"));
}

}  // namespace testsupport

namespace testsupport {

// Writes a PNG of `width` x `height` pixels at `dpi` dots per inch (Debian's python3, zlib).
inline bool makePng(const std::filesystem::path& file, int width, int height, int dpi) {
    const std::string script =
        "import struct,sys,zlib\n"
        "w,h,d=int(sys.argv[2]),int(sys.argv[3]),int(sys.argv[4])\n"
        "def chunk(t,b):\n"
        "    return struct.pack('>I',len(b))+t+b+struct.pack('>I',zlib.crc32(t+b)&0xffffffff)\n"
        "raw=b''.join(b'\\x00'+bytes([200,30,30])*w for _ in range(h))\n"
        "ppm=int(round(d/0.0254))\n"
        "png=b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',w,h,8,2,0,0,0))"
        "+chunk(b'pHYs',struct.pack('>IIB',ppm,ppm,1))+chunk(b'IDAT',zlib.compress(raw))+chunk(b'IEND',b'')\n"
        "open(sys.argv[1],'wb').write(png)\n";
    const std::filesystem::path py = file.parent_path() / "make_png.py";
    std::FILE* f = std::fopen(py.c_str(), "w");
    if (!f) return false;
    std::fputs(script.c_str(), f);
    std::fclose(f);
    int status = 0;
    runCommand("/usr/bin/python3 " + quoted(py) + " " + quoted(file) + " " + std::to_string(width) + " " +
                   std::to_string(height) + " " + std::to_string(dpi),
               &status);
    return status == 0 && std::filesystem::exists(file);
}

}  // namespace testsupport
