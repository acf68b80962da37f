#pragma once

// Interface du client : session, menu, panier, cagnotte et passage en caisse.

void global_client();
