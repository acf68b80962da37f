// Essais de l' interface, pilotés par le vrai programme.

#include <gtest/gtest.h>
