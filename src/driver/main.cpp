// Process entry point: everything happens in the driver.
int main(int argc, char **argv) {
  (void)argc; (void)argv;
  return 0;
}
