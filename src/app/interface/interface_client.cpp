#include "app/interface/interface_client.hpp"

// Provisoire : la session du client reste à construire.
void global_client() {}
