#pragma once

// Une sortie qui garde en mémoire ce que la console écrit, installée à la
// place de celle du système pendant sa vie.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/console/console_sortie.hpp"

namespace essai {

class SortieMemoire final : public console::Sortie {
 public:
  struct Envoi {
    console::Flux flux;
    std::string octets;
    std::size_t anciens;  // les premiers octets, d'avant la dernière réponse lue
  };

  SortieMemoire() = default;
  SortieMemoire(const SortieMemoire&) = delete;
  SortieMemoire& operator=(const SortieMemoire&) = delete;

  void envoyer(console::Flux flux, std::string_view octets, std::size_t anciens) override {
    envois_.push_back({flux, std::string(octets), anciens});
  }

  // Tout ce qui est écrit sur chaque flux, ce qui attend encore dans le tampon
  // compris : un essai n'a pas à penser à vider.
  std::string sortie() { return ecrit(console::Flux::sortie); }
  std::string erreur() { return ecrit(console::Flux::erreur); }

  // Les envois reçus jusqu'ici, dans l'ordre, sans rien vider : ce qu'un
  // terminal aurait déjà montré.
  const std::vector<Envoi>& envois() const { return envois_; }

 private:
  std::string ecrit(console::Flux flux) {
    console::vider();
    std::string texte;
    for (const Envoi& envoi : envois_) {
      if (envoi.flux == flux) texte += envoi.octets;
    }
    return texte;
  }

  std::vector<Envoi> envois_;
  // En dernier : le tampon se vide ici avant que le journal ne disparaisse.
  console::SortieRemplacee remplacee_{*this};
};

}  // namespace essai
