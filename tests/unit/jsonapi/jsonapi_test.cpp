// Request component tests.
