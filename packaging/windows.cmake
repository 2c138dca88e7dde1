# The Windows zip (see scripts/build-windows.sh).
