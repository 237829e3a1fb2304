// The pixel sizes shared by the grid models and the grid view, so that both grids lay out
// alike.

#pragma once

#include <iterator>

// Geometry of the two attendance grids, in pixels: row heights and the least widths of the
// columns. The models report it to the view (TGrigliaModel::altezzaRiga, larghezzaMinima);
// the view lays the grids out by it.
namespace geometriagriglie {

// The per-causale grid: two fixed rows of their own heights, five fixed columns.
namespace percausale {

inline constexpr int kAltezzaRiga = 17;
inline constexpr int kLarghezzaGiorno = 30;
inline constexpr int kAltezzaRighe[] = {15, 35};
inline constexpr int kLarghezzaColonne[] = {40, 40, 24, 70, 70};

constexpr int larghezzaMinima(int ACol) {
    return ACol >= 0 && ACol < int(std::size(kLarghezzaColonne)) ? kLarghezzaColonne[ACol]
                                                                 : kLarghezzaGiorno;
}

constexpr int altezzaRiga(int ARow) {
    return ARow >= 0 && ARow < int(std::size(kAltezzaRighe)) ? kAltezzaRighe[ARow] : kAltezzaRiga;
}

} // namespace percausale

// The per-employee grid: a header row higher than the others, four fixed columns.
namespace dipendente {

inline constexpr int kAltezzaIntestazione = 35;
inline constexpr int kAltezzaRiga = 17;
inline constexpr int kLarghezzaGiorno = 30;
inline constexpr int kLarghezzaColonne[] = {40, 40, 24, 141};

constexpr int larghezzaMinima(int ACol) {
    return ACol >= 0 && ACol < int(std::size(kLarghezzaColonne)) ? kLarghezzaColonne[ACol]
                                                                 : kLarghezzaGiorno;
}

constexpr int altezzaRiga(int ARow) {
    return ARow == 0 ? kAltezzaIntestazione : kAltezzaRiga;
}

} // namespace dipendente

} // namespace geometriagriglie
