function cfs_native_error (err)
  % cfs_native_error (err)
  %
  % Raises err, an error of the native helper cfs_native, as the layer's
  % own: the same identifier (tolvexan:...) and message, without the
  % prefix with which Octave marks the error of a MEX file. For callers
  % that call cfs_native in their own try, where a call through
  % cfs_native_call would cost more than the work of a small read.
  %
  % Example:
  %   try
  %     counts = cfs_native ('describe', file, h);
  %   catch err
  %     cfs_native_error (err);
  %   end
  message = err.message;
  prefix = 'cfs_native: ';
  if (strncmp (message, prefix, numel (prefix)))
    message = message(numel (prefix) + 1:end);
  end
  error (err.identifier, '%s', message);
end

%!test
%! % A real error of the helper, with the host's prefix where it adds one.
%! try
%!   cfs_native ('read', 'x.cfs');
%! catch native
%! end
%! for err = {native, struct('identifier', 'tolvexan:damaged', 'message', 'cfs_native: a'), ...
%!            struct('identifier', 'tolvexan:read', 'message', 'cannot read ''x'': b')}
%!   try
%!     cfs_native_error (err{1});
%!   catch raised
%!   end
%!   assert (raised.identifier, err{1}.identifier);
%!   assert (raised.message, regexprep (err{1}.message, '^cfs_native: ', ''));
%!   assert (isempty (strfind (raised.message, 'cfs_native: ')));
%! end
%! assert (native.identifier, 'tolvexan:badArgument');
