#pragma once
// Keeps the SDK's log quiet while a target runs: without a sink every record
// would be printed, and a fuzzer runs millions of inputs that log warnings.

namespace tavin::fuzz {

// Installs a standard-error sink for fatal records only; once per process.
void quiet_log();

} // namespace tavin::fuzz
