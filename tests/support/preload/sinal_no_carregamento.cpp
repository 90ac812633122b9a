// Loaded into the program by a start-up test (LD_PRELOAD), never part of it:
// raises the signal SALVORA_TESTE_SINAL names while the program's libraries
// are still being set up, before its main() runs, at the same instant at
// every start instead of at a moment a test could only hope to hit.
#include <csignal>
#include <cstdlib>

namespace {

__attribute__((constructor)) void sinalNoCarregamento()
{
    if (const char *sinal = std::getenv("SALVORA_TESTE_SINAL"))
        ::raise(std::atoi(sinal));
}

} // namespace
