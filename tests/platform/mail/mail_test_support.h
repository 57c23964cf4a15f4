// Helpers for the mail session's tests: a small but real PDF file, and a runner that calls the
// session on a program thread and answers (and records) the boxes it shows.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/headless.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"

namespace mailtest {

// A one-page PDF that shows `text` (ASCII), with a correct cross-reference table.
inline void writePdf(const std::filesystem::path& file, const std::string& text) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    const std::string stream = "BT /F1 12 Tf 72 760 Td (" + text + ") Tj ET";
    objects[3] = "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream";
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(file, std::ios::binary) << pdf;
}

struct ShownBox {
    std::string text;
    std::string caption;
    ui::Icon icon;
};

// Runs `work` on a program thread until it ends, answering each box it shows with its first
// button; returns the boxes in the order shown.
inline std::vector<ShownBox> runAnswering(ui::HeadlessFrontEnd& frontEnd, ui::Operator& op, std::function<void()> work) {
    std::vector<ShownBox> shown;
    ui::start(std::move(work));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ui::waitAllEnded(std::chrono::milliseconds(20))) {
        if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("the session did not return");
        if (auto box = frontEnd.waitForDialog(std::chrono::milliseconds(20))) {
            shown.push_back({box->text, box->caption, box->icon});
            op.answer(box, 1);
        }
    }
    return shown;
}

}  // namespace mailtest
