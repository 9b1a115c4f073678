% Every command, called many times with arguments of any class, size and
% value in any number: each call ends in a result, a warning, a printed
% line or the module's own error, never in a crash or a read past an
% array (the sanitizer build runs this file too). The recording double
% answers the library calls.

%!test
%! pool = {[], zeros(0, 3), {}, {1}, struct(), struct('a', {1, 2}), 'text', '', ...
%!         repmat('x', 1, 2000), char(zeros (0, 5)), ['ab'; 'cd'], ['a'; 'b'; 'c'], ...
%!         1+2i, NaN, Inf, -Inf, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 99, 100, 101, 2^15, 2^16, ...
%!         2^31, -2^31, 2^40, -2^63, 1e300, 0.5, -0.5, int8(-3), uint16(65535), ...
%!         int64(2^40), uint64(2^64 - 1), true, single(2.5), single(NaN), [1 2 3], ...
%!         (1:10)', sparse(3), rand(2, 3), zeros(1, 0), ones(1, 40000), -ones(1, 9000), ...
%!         int16([1 2 3]), @sin, 1:70000};
%! t = dispatch_table ();
%! rand ('twister', 20261222);
%! calls = 0;
%! for i = 1:rows (t)
%!   [name, need] = t{i,1:2};
%!   for trial = 1:120
%!     cfsrecorder ('reset');
%!     if (mod (trial, 7) == 0)
%!       cfsrecorder ('pattern', randi ([2 6]));
%!     end
%!     nin = randi ([0 9]);
%!     args = pool(randi (numel (pool), 1, nin));
%!     nout = max (need, 0);
%!     if (mod (trial, 10) == 0)
%!       nout = randi ([0 8]);
%!     end
%!     r = run_cmd (nout, name, args{:});
%!     calls = calls + 1;
%!     label = sprintf ('%s trial %d', name, trial);
%!     % Errors are the module's own, never the host's.
%!     assert (isempty (r.error) || strncmp (r.error, 'tolvexan: ', 10), [label ': ' r.error]);
%!     if (r.made == nout && nout > 0)
%!       for k = 1:nout
%!         assert (isa (r.outputs{k}, 'double') || ischar (r.outputs{k}), label);
%!       end
%!     end
%!   end
%! end
%! assert (calls, 27 * 120);
