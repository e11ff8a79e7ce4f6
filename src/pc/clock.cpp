// Placeholder until the clock is written.
