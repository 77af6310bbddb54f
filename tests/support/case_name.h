#pragma once

#include <gtest/gtest.h>
#include <string>

namespace zb::test {

// Names a parameterised case after its `name` field, so a failure says which row of the table broke.
struct CaseName
{
    template <typename Param> std::string operator()(const testing::TestParamInfo<Param>& param) const
    {
        return param.param.name;
    }
};

} // namespace zb::test
