// What the movie tests share: a document test that writes AVI files of a
// given form into a folder of its own.
#pragma once

#include "AviFixtures.h"
#include "../document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {

class MovieFileTest : public DocumentTest {
protected:
    std::string Movie(const AviSpec& spec, const std::string& name)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteAvi(path, spec)) << name;
        return path;
    }
    TempDir dir;
};

}  // namespace orvane::test
