function t = bench_timed (reps, fn)
  % Median wall time of fn over reps runs, after one warm-up run.
  times = zeros (1, reps);
  y = fn (); %#ok<NASGU>
  clear y;
  for i = 1:reps
    tic;
    y = fn (); %#ok<NASGU>
    times(i) = toc;
    clear y;
  end
  t = median (times);
end
