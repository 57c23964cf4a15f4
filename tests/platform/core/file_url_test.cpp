#include "platform/core/file_url.h"

#include <gtest/gtest.h>

namespace {

TEST(FileUrl, EveryByteOutsideTheUnreservedSetIsEncoded) {
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        {"/tmp/lista.ods", "file:///tmp/lista.ods"},
        {"/home/a b/x#1%.xlsx", "file:///home/a%20b/x%231%25.xlsx"},
        {"/srv/Mart\xC3\xADn/\xE4\xB8\xAD.ods", "file:///srv/Mart%C3%ADn/%E4%B8%AD.ods"},
        {"/a/~b-c_d.e", "file:///a/~b-c_d.e"},
        {"/q/it's?&=+", "file:///q/it%27s%3F%26%3D%2B"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::fileUrl(c.path), c.url) << c.path;
}

}  // namespace
