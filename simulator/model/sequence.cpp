#include "simulator/model/sequence.h"

#include "simulator/model/answers.h"

namespace verda {

FieldState field_after(const State& S, Outcome outcome) {
  // A crop killed by cold on its first day left before the day's water and
  // salt balance: the field is as it was at planting.
  if (S.CROPDAY == 1 && outcome == Outcome::LowTemperature) return {S.ECe, S.PSIint, S.ZTint};
  // The salt the root zone holds, per cm of it, as the saturation extract's
  // EC: ECsw THETA / SM0 with ECsw = SALT / (SALTFAC EQRD THETA), without the
  // two-decimal cut of the daily ECe, which would lose salt season by season.
  // The next season holds the same salt per cm in its first root zone.
  return {S.SALT / (S.SALTFAC * S.EQRD * S.SM0), S.PSI, S.ZT};
}

void start_from(Management& m, const FieldState& field) {
  m.ECe = answers::saturation_extract_ec(field.ECe);
  m.PSIint = field.PSI;
  m.ZTint = field.ZT;
}

}  // namespace verda
