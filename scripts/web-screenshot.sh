#!/usr/bin/env bash
# Makes docs/printer-app-web.png, the printer application's page of a
# printer as headless chromium shows it after a test label: the web page's
# test, run with its screenshot switch. Usage: scripts/web-screenshot.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j 3 --target lqrx_printer_app_tests
LQRX_WEB_SCREENSHOT="$root/docs/printer-app-web.png" \
  "$build/tests/printer_app/lqrx_printer_app_tests" --gtest_filter='WebPages.TheBrowserShows*'
echo "web-screenshot: wrote $root/docs/printer-app-web.png"
