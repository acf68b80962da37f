#pragma once

// Le résumé d'un contenu : une sauvegarde relit le fichier et compare, pour ne
// pas écraser ce qu'un autre programme y a écrit pendant la session. Juger par
// le contenu et non par stat : un touch ne change rien. La taille se compare
// d'abord : un énorme fichier déposé pendant la session n'est pas lu.

#include <cstdint>
#include <span>

namespace stockage {

struct Empreinte {
  std::uint64_t hachage = 14695981039346656037ULL;  // FNV-1a 64 bits
  std::uint64_t taille = 0;

  void ajouter(unsigned char octet) {
    hachage = (hachage ^ octet) * 1099511628211ULL;
    ++taille;
  }
  void ajouter(std::span<const char> octets) {
    for (const char octet : octets) ajouter(static_cast<unsigned char>(octet));
  }
  static Empreinte de(std::span<const char> octets) {
    Empreinte empreinte;
    empreinte.ajouter(octets);
    return empreinte;
  }
  bool operator==(const Empreinte&) const = default;
};

}  // namespace stockage
