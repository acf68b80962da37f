#pragma once

// Une table de cas devient une suite d'essais de GoogleTest : un essai par cas,
// nommé d'après lui, qui lance le programme et compare tout ce qui en sort.

#include <gtest/gtest.h>

#include <string>

#include "support/cas.hpp"

namespace essai {

inline std::string nomDuCas(const testing::TestParamInfo<Cas>& info) { return info.param.nom; }

}  // namespace essai

// Déclare la suite `Suite`, dont chaque essai vérifie un cas des tables qu'on
// y met. (Un nom de classe ne se met pas entre parenthèses.)
// NOLINTBEGIN(bugprone-macro-parentheses)
#define SUITE_DE_CAS(Suite)                                   \
  class Suite : public testing::TestWithParam<essai::Cas> {}; \
  TEST_P(Suite, Cas) { essai::verifier(GetParam()); }
// NOLINTEND(bugprone-macro-parentheses)

// Met les cas du conteneur `table` dans la suite `Suite`, sous le préfixe `Prefixe`.
#define TABLE_DANS_LA_SUITE(Prefixe, Suite, table) \
  INSTANTIATE_TEST_SUITE_P(Prefixe, Suite, testing::ValuesIn(table), essai::nomDuCas)
