// Placeholder until the machine layer is written.
