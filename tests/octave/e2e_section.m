function sec = e2e_section (s, n)
  % Sweep s of the end-to-end recording, n samples in each of its three
  % channels, made deterministically from s and n.
  k = (0:n - 1);
  sec.n = n;
  % Channels 0 and 1 interleave in the first 4n bytes; channel 2 follows.
  sec.data{1} = mod (k * 37 + s, 65536) - 32768;           % int16
  sec.data{2} = mod (k * 11 + 1000 * s, 65536);            % uint16
  sec.data{3} = double (single ((k - n / 2) / 7 + s / 3)); % exact singles
  sec.start = [0, 2, 4 * n];
  sec.scale = [0.125, 1, 0.1; 0, -3.5, 273.15; 1e-4, 1e-4, 1e-3; 0, 0, 0];
  sec.vars = {1.5 * s, sprintf('sweep %d', s), 100 + s};
  sec.flags = bitor (2 ^ (s - 1), 2 ^ 15 * (s == 2));
end
