#include "export/window/request.h"

namespace listexport {

core::Queue makeParameterQueue(const char* fieldName) {
    return core::Queue({{fieldName, core::FieldType::CString, 800}});
}

void addParameter(core::Queue& parameters, const std::string& text) {
    parameters.clearBuffer();
    parameters.set(1, text);
    parameters.add();
}

}  // namespace listexport
