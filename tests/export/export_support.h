// Shared fixtures of the export library's tests: a staff list whose values differ wherever
// code could mix them up, its column descriptors, a headless session with an operator, and
// small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "export/window/context.h"
#include "export/window/request.h"
#include "export/window/request_reader.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/ui/headless.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/support/temp_folder.h"

namespace exporttest {

namespace fs = std::filesystem;
using core::FieldType;

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// Runs a command and returns its standard output; the exit status in `status`.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int s = ::pclose(p);
    if (status) *status = s;
    return out;
}

// The staff list: legajo, nombre, lugar, nota. Column 4's pictures and values hold what
// delimited text and markup must survive.
inline core::Queue staffQueue() {
    return core::Queue({{"SED2:SRL_Legajo", FieldType::Long},
                        {"EPD:NOMBRE_SUE", FieldType::String, 30},
                        {"SED2:SRL_Lugar", FieldType::Long},
                        {"LOC:Nota", FieldType::String, 40}});
}

struct StaffRow {
    std::int64_t legajo;
    std::string nombre;
    std::int64_t lugar;
    std::string nota;
};

inline void addStaff(core::Queue& q, const StaffRow& r) {
    q.clearBuffer();
    q.set(1, r.legajo);
    q.set(2, r.nombre);
    q.set(3, r.lugar);
    q.set(4, r.nota);
    q.add();
}

inline core::Queue descriptorQueue() {
    return core::Queue({{"QHL2:ID", FieldType::Short},
                        {"QHL2:NOMBRE", FieldType::String, 100},
                        {"QHL2:LONGITUD", FieldType::Short},
                        {"QHL2:PICT", FieldType::String, 50},
                        {"QHL2:TOT", FieldType::Byte}});
}

inline void addDescriptor(core::Queue& q, int id, const std::string& title, int width, const std::string& pict,
                          int tot = 0) {
    q.clearBuffer();
    q.set(1, std::int64_t{id});
    q.set(2, title);
    q.set(3, std::int64_t{width});
    q.set(4, pict);
    q.set(5, std::int64_t{tot});
    q.add();
}

// The staff list's four columns under "@n05", "@s30", "@n_4" and "@S255".
inline core::Queue staffDescriptors() {
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Nro tar 1", 10, "@n05");
    addDescriptor(d, 2, "A\xF1o y Nombre", 60, "@s30");
    addDescriptor(d, 3, "Lugar", 8, "@n_4", 1);
    addDescriptor(d, 4, "Nota", 40, "@S255");
    return d;
}

// `count` staff rows numbered from `first` + 1 on, named `name` and their count, over `places`
// places, every `substituteEvery`-th a "suplente" and the others "titular".
inline core::Queue staffRows(int count, std::int64_t first, const std::string& name, int places, int substituteEvery) {
    core::Queue data = staffQueue();
    for (int i = 1; i <= count; ++i)
        addStaff(data, {first + i, name + " " + std::to_string(i), i % places + 1,
                        i % substituteEvery ? "titular" : "suplente"});
    return data;
}

// The list printed of `data`, titled `title`, with its four columns chosen, as the list window
// hands it to the printing.
inline listexport::ExportContext staffPrintContext(core::Queue& data, core::Queue& descriptors, const std::string& title) {
    listexport::ExportContext context;
    context.data = &data;
    context.descriptors = &descriptors;
    context.campos = "1,2,3,4,";
    listexport::buildColumns(context);
    context.title = title;
    context.options.titulo = title;
    return context;
}

// A headless session with an operator, a folder mapped as drive C, and captured error
// messages.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::driveMap().map('C', folder.path());
        core::appErrors().setDisplayHook([this](const core::ShownMessage& m) {
            std::lock_guard g(messagesMutex);
            messages.push_back(m);
            return m.level;
        });
        listexport::resetCarriedOptions();
    }
    // The program threads end before anything they use goes: the fixtures' queues and
    // folders, here and in the tests' own fixtures, whose members go before this one's.
    void TearDown() override {
        session.frontEnd().closeDownOrStop(std::chrono::seconds(60));
        core::appErrors().setDisplayHook(nullptr);
        core::driveMap().clear();
        listexport::resetCarriedOptions();
    }

    std::vector<core::ShownMessage> shownMessages() {
        std::lock_guard g(messagesMutex);
        return messages;
    }

    // A context over `data` with every column chosen, as the export window starts.
    listexport::ExportContext contextFor(core::Queue& data, core::Queue& descriptors, const std::string& campos) {
        listexport::ExportContext c;
        c.data = &data;
        c.descriptors = &descriptors;
        c.campos = campos;
        c.options.titulo = "Legajos";
        listexport::buildColumns(c);
        return c;
    }

    // Runs `work` on a program thread and waits for it to end.
    void onProgramThread(std::function<void()> work) {
        ui::start(std::move(work));
        op.waitAllEnded();
    }

    testsupport::TempFolder folder{"export"};
    std::mutex messagesMutex;
    std::vector<core::ShownMessage> messages;
    ui::HeadlessSession session;
    ui::Operator op{&session.frontEnd()};
};

}  // namespace exporttest
