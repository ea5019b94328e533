// Names parameterised tests after the `name` field of their case.
#pragma once

#include <gtest/gtest.h>
#include <string>

template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}
