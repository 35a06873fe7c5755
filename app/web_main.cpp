// brivantelo in a browser page.
#include "flow/main_flow.h"
#include "web/browser_game.h"

int main() {
    return brivantelo::runInBrowser(brivantelo::runProgram);
}
