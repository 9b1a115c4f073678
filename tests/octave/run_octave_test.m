function run_octave_test (file)
  % Runs the %!test blocks of one file, prints "NAME: N passed, N failed" and
  % exits non-zero on any failure (Octave's own runners exit 0 regardless).
  warning ('off', 'backtrace');
  [~, name] = fileparts (file);
  [n, total] = test (file, 'quiet', stdout);
  printf ('%s: %d passed, %d failed\n', name, n, total - n);
  if (total == 0 || n != total)
    exit (1);
  end
  exit (0);
end
