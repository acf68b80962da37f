#pragma once

// Une table de cas devient une suite d'essais de GoogleTest : un essai par cas,
// nommé d'après lui, qui lance le programme et compare tout ce qui en sort.

#include <gtest/gtest.h>

#include <string>

#include "support/cas.hpp"

namespace essai {

inline std::string nomDuCas(const testing::TestParamInfo<Cas>& info) { return info.param.nom; }

}  // namespace essai

// La suite `Suite`, dont chaque essai vérifie un cas de ses tables. (Un nom de
// classe ne se met pas entre parenthèses.)
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TABLE_DE_CAS(Suite)                                   \
  class Suite : public testing::TestWithParam<essai::Cas> {}; \
  TEST_P(Suite, Cas) { essai::verifier(GetParam()); }
// NOLINTEND(bugprone-macro-parentheses)

// Les cas du conteneur `cas` dans la suite `Suite`, sous le préfixe `Prefixe`.
#define CAS_DE_TABLE(Prefixe, Suite, cas) \
  INSTANTIATE_TEST_SUITE_P(Prefixe, Suite, testing::ValuesIn(cas), essai::nomDuCas)
